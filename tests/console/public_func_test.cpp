// How the console writes sizes, times and qualities, where its dialogs go,
// and how it cuts texts that are too wide.
#include <time.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QRect>
#include <QTest>

#include "console/support/ConsoleHelpers.h"
#include "tests/console/console_harness.h"

namespace {

// A FAT date word and time word.
uint16_t DosDate(int year, int month, int day) {
  // A FAT date word holds the years since 1980 in bits 9–15, the month in bits 5–8 and the day in
  // bits 0–4. For example, 2024-03-01 gives (44 << 9) | (3 << 5) | 1 = 22625. Nothing is
  // range-checked, so the rows below can build month 13 or day 0.
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// The time word holds hours in bits 11–15, minutes in bits 5–10 and seconds halved in bits 0–4, so
// an odd second is lost. 14:05:09 would store as 14:05:08, which is why the rows use even seconds.
uint16_t DosTime(int hour, int minute, int second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// Setting TZ and then calling tzset makes the C library's local-time conversions use that zone for
// the whole process.
void UseTimeZone(const QByteArray& zone) {
  qputenv("TZ", zone);
  tzset();
}

}  // namespace

class PublicFuncTest : public QObject {
  Q_OBJECT

 private slots:
  // Restores the system locale and the process zone so neither carries into the next test.
  void cleanup() {
    QLocale::setDefault(QLocale::system());
    qunsetenv("TZ");
    tzset();
  }

  // Below 1024, whole bytes are written. From 1024 the value is divided by 1024 per unit, up to
  // TB, with two decimals. kilobyteMinimum writes even small sizes in KB: 1000 / 1024 = 0.977
  // becomes 0.98 KB.
  void FormatSizeWritesUnitsAndTheUsersMarks_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<bool>("kilobyteMinimum");
    QTest::addColumn<QString>("expected");
    const QString us = QStringLiteral("en_US");
    QTest::newRow("zero bytes") << us << quint64(0) << false << "0 bytes";
    QTest::newRow("1023 bytes") << us << quint64(1023) << false << "1023 bytes";
    QTest::newRow("1024 is a kilobyte")
        << us << quint64(1024) << false << "1.00 KB";
    QTest::newRow("1000 with the kilobyte minimum")
        << us << quint64(1000) << true << "0.98 KB";
    QTest::newRow("zero with the kilobyte minimum")
        << us << quint64(0) << true << "0.00 KB";
    QTest::newRow("2^40 is a terabyte")
        << us << (quint64(1) << 40) << true << "1.00 TB";
    // 1073217536 is 1023.5 × 1048576, under one gigabyte, so it stays in MB and shows the group
    // mark.
    QTest::newRow("1023.5 MB stays in megabytes")
        << us << quint64(1073217536) << false << "1,023.50 MB";
    // 2^50 is 1024 × 2^40; since TB is the largest unit, it is written as 1,024.00 TB.
    QTest::newRow("terabytes are the largest unit")
        << us << (quint64(1) << 50) << false << "1,024.00 TB";
    QTest::newRow("German marks")
        << QStringLiteral("de_DE") << (quint64(1) << 50) << false
        << "1.024,00 TB";
    QTest::newRow("German bytes")
        << QStringLiteral("de_DE") << quint64(999) << false << "999 bytes";
  }
  void FormatSizeWritesUnitsAndTheUsersMarks() {
    QFETCH(QString, locale);
    QFETCH(quint64, bytes);
    QFETCH(bool, kilobyteMinimum);
    QFETCH(QString, expected);
    // FormatSize takes its decimal and group marks from the default locale, as the German rows
    // show.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(FormatSize(bytes, kilobyteMinimum), expected);
  }

  // File times count 100-nanosecond ticks since 1601-01-01 UTC, so 10000000 is one second after
  // that start.
  void FormatFileTimeShowsLocalTime_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<quint64>("fileTime");
    QTest::addColumn<QString>("expected");
    // 2024-03-01 14:05:09 UTC and 2023-07-15 12:00:00 UTC.
    const quint64 winter = 133537755090000000ULL;
    const quint64 summer = 133338960000000000ULL;
    QTest::newRow("UTC") << QByteArray("UTC") << winter
                         << "2024-03-01 14:05:09";
    QTest::newRow("Berlin in winter")
        << QByteArray("Europe/Berlin") << winter << "2024-03-01 15:05:09";
    QTest::newRow("Berlin in summer")
        << QByteArray("Europe/Berlin") << summer << "2023-07-15 14:00:00";
    QTest::newRow("New York in summer")
        << QByteArray("America/New_York") << summer << "2023-07-15 08:00:00";
    QTest::newRow("one second after 1601")
        << QByteArray("UTC") << quint64(10000000) << "1601-01-01 00:00:01";
    // The expected 19:03:59 puts New York 4 h 56 min 2 s behind UTC in 1600, not the 5 hours of
    // its standard time.
    QTest::newRow("before 1601 in a zone west of Greenwich")
        << QByteArray("America/New_York") << quint64(10000000)
        << "1600-12-31 19:03:59";
    // Zero is written as the 1601 start without any zone shift.
    QTest::newRow("zero means no time, in any zone")
        << QByteArray("America/New_York") << quint64(0)
        << "1601-01-01 00:00:00";
    // 2^64 − 1 ticks is about 1.84 × 10^12 seconds, roughly 58,455 years after 1601, so the year
    // needs five digits.
    QTest::newRow("the largest time keeps its long year")
        << QByteArray("UTC") << quint64(0xFFFFFFFFFFFFFFFFULL)
        << "60056-05-28 05:36:10";
  }
  void FormatFileTimeShowsLocalTime() {
    QFETCH(QByteArray, zone);
    QFETCH(quint64, fileTime);
    QFETCH(QString, expected);
    UseTimeZone(zone);
    QCOMPARE(FormatFileTime(fileTime), expected);
  }

  void FormatDosDateTimeKeepsWallTime_data() {
    QTest::addColumn<uint>("date");
    QTest::addColumn<uint>("time");
    QTest::addColumn<QString>("expected");
    // An invalid FAT date or time comes out as the same text as a zero file time.
    const QString invalid = QStringLiteral("1601-01-01 00:00:00");
    QTest::newRow("valid") << uint(DosDate(2024, 3, 1))
                           << uint(DosTime(14, 5, 8)) << "2024-03-01 14:05:08";
    QTest::newRow("first FAT day")
        << uint(DosDate(1980, 1, 1)) << uint(0) << "1980-01-01 00:00:00";
    QTest::newRow("Feb 29 of a leap year")
        << uint(DosDate(2024, 2, 29)) << uint(DosTime(23, 59, 58))
        << "2024-02-29 23:59:58";
    QTest::newRow("Feb 29 of a common year")
        << uint(DosDate(2023, 2, 29)) << uint(DosTime(12, 0, 0)) << invalid;
    // 2100 is divisible by 100 but not by 400, so it has no February 29.
    QTest::newRow("Feb 29 of 2100, no leap year")
        << uint(DosDate(2100, 2, 29)) << uint(0) << invalid;
    QTest::newRow("month 13")
        << uint(DosDate(2024, 13, 1)) << uint(0) << invalid;
    QTest::newRow("month 0") << uint(DosDate(2024, 0, 1)) << uint(0) << invalid;
    QTest::newRow("day 0") << uint(DosDate(2024, 5, 0)) << uint(0) << invalid;
    QTest::newRow("April 31")
        << uint(DosDate(2024, 4, 31)) << uint(0) << invalid;
    // 24 fits in the five hour bits but is not a valid hour.
    QTest::newRow("hour 24")
        << uint(DosDate(2024, 5, 1)) << uint(DosTime(24, 0, 0)) << invalid;
  }
  void FormatDosDateTimeKeepsWallTime() {
    QFETCH(uint, date);
    QFETCH(uint, time);
    QFETCH(QString, expected);
    // A FAT time is the wall time it was written in: no zone applies.
    UseTimeZone("America/New_York");
    QCOMPARE(FormatDosDateTime(static_cast<uint16_t>(date),
                               static_cast<uint16_t>(time)),
             expected);
  }

  // The grade follows free / total. It is 4 when every cluster is free, none are owned, or more
  // are free than owned. It is 3 from 0.9 up, 2 from 0.5 up and 1 below that. Both folder rows
  // give 0. Each bound is inclusive, so 9 / 10 gives 3.
  void QualityGradesByFreeClusters_data() {
    QTest::addColumn<bool>("isDirectory");
    QTest::addColumn<quint64>("freeClusters");
    QTest::addColumn<quint64>("totalClusters");
    QTest::addColumn<int>("expected");
    QTest::newRow("no clusters") << false << quint64(0) << quint64(0) << 4;
    QTest::newRow("all free") << false << quint64(10) << quint64(10) << 4;
    QTest::newRow("more free than owned")
        << false << quint64(11) << quint64(10) << 4;
    QTest::newRow("just below all")
        << false << quint64(999) << quint64(1000) << 3;
    QTest::newRow("exactly 0.9") << false << quint64(9) << quint64(10) << 3;
    QTest::newRow("just below 0.9")
        << false << quint64(899) << quint64(1000) << 2;
    QTest::newRow("exactly 0.5") << false << quint64(5) << quint64(10) << 2;
    QTest::newRow("just below 0.5")
        << false << quint64(499) << quint64(1000) << 1;
    QTest::newRow("none free") << false << quint64(0) << quint64(10) << 1;
    QTest::newRow("folder") << true << quint64(10) << quint64(10) << 0;
    QTest::newRow("empty folder") << true << quint64(0) << quint64(0) << 0;
  }
  void QualityGradesByFreeClusters() {
    QFETCH(bool, isDirectory);
    QFETCH(quint64, freeClusters);
    QFETCH(quint64, totalClusters);
    QFETCH(int, expected);
    QCOMPARE(quality(isDirectory, freeClusters, totalClusters), expected);
  }

  // The first flag adds 4, and a false second flag adds 1.
  void IconIndexByKind() {
    QCOMPARE(IconIndex(false, true), 0);
    QCOMPARE(IconIndex(false, false), 1);
    QCOMPARE(IconIndex(true, true), 4);
    QCOMPARE(IconIndex(true, false), 5);
  }

  void PlaceOverMainPosition_data() {
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QPoint>("expected");
    const QSize tip(431, 201);
    // left = 100 + (700 − 431) / 2, top = 100 + (527 − 201 − 50) / 2.
    QTest::newRow("centred")
        << QRect(100, 100, 700, 527) << tip << QPoint(234, 238);
    // (100 − 201 − 50) / 2 is −75 (toward zero), not −76.
    QTest::newRow("odd negative half rounds toward zero")
        << QRect(100, 300, 700, 100) << tip << QPoint(234, 225);
    // Each coordinate is then clamped so at least 50 pixels of the dialog stay on the 1920 × 1080
    // screen. Left stays within 50 − 431 … 1920 − 50 and top within 50 − 201 … 1080 − 50. Here
    // 1934 becomes 1870 and 1138 becomes 1030.
    QTest::newRow("kept off the right and bottom edges")
        << QRect(1800, 1000, 700, 527) << tip << QPoint(1870, 1030);
    QTest::newRow("kept off the left and top edges")
        << QRect(-1000, -900, 700, 527) << tip << QPoint(50 - 431, 50 - 201);
    // −300 + 134 = −166 lies within the allowed range, so the position is not moved.
    QTest::newRow("a main window partly off the left keeps its place")
        << QRect(-300, 0, 700, 527) << tip << QPoint(-166, 138);
  }
  void PlaceOverMainPosition() {
    QFETCH(QRect, main);
    QFETCH(QSize, dialog);
    QFETCH(QPoint, expected);
    // The screen size is passed in, so the rows do not depend on the test machine's display.
    QCOMPARE(::PlaceOverMainPosition(main, dialog, QSize(1920, 1080)),
             expected);
  }

  // FitText keeps a text that fits. Otherwise it returns its longest prefix that fits with "..."
  // appended, keeping at least one character even past the width, and never all of them.
  void FitText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf");  // the width is this text's
    QTest::addColumn<int>("extra");        // plus this many pixels
    QTest::addColumn<QString>("expected");
    QTest::newRow("fits exactly") << "Report.doc"
                                  << "Report.doc" << 0 << "Report.doc";
    QTest::newRow("fits with room") << "a"
                                    << "abcdef" << 0 << "a";
    QTest::newRow("cut to the widest prefix") << "Report.doc"
                                              << "Repo..." << 0 << "Repo...";
    // One pixel less than "Repor..." needs leaves room only for "Repo...".
    QTest::newRow("cut just short of a longer prefix")
        << "Report.doc"
        << "Repor..." << -1 << "Repo...";
    QTest::newRow("one character even when too wide") << "Report.doc"
                                                      << "" << 1 << "R...";
    QTest::newRow("a cut never keeps every character") << "ab"
                                                       << "ab" << -1 << "a...";
    QTest::newRow("empty text") << ""
                                << "" << 0 << "";
  }
  void FitText() {
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(int, extra);
    QFETCH(QString, expected);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    // Widths come from the same metrics that FitText uses, so the rows hold for whichever font is
    // actually matched.
    const int width = metrics.horizontalAdvance(widthOf) + extra;
    QCOMPARE(::FitText(metrics, text, width), expected);
  }
};

CONSOLE_TEST_MAIN(PublicFuncTest)
#include "public_func_test.moc"
