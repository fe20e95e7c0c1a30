#include "console/support/ConsoleHelpers.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <ctime>
#include <optional>
#include <string_view>

#include "console/support/TextTable.h"
#include "display/format_size.h"
#include "display/item_format.h"
#include "engine/fat/dos_date_time.h"
#include "engine/file_time.h"
#include "interfaces/aidmate.h"

namespace {

// What a time that cannot be shown is written as, like an invalid FAT date.
const QString kNoTime = QStringLiteral("1601-01-01 00:00:00");

QString DateTimeText(long long year, int month, int day, int hour, int minute,
                     int second) {
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(year)
      .arg(month, 2, 10, QLatin1Char('0'))
      .arg(day, 2, 10, QLatin1Char('0'))
      .arg(hour, 2, 10, QLatin1Char('0'))
      .arg(minute, 2, 10, QLatin1Char('0'))
      .arg(second, 2, 10, QLatin1Char('0'));
}

// Keeps `value` within [low, high]; `low` wins when the range is empty.
int KeepWithin(int value, int low, int high) {
  return std::max(low, std::min(value, high));
}

// The window the dialogs are placed over: the registered main window, else
// the dialog's owner.
QWidget* MainWindowFor(QWidget* dialog) {
  if (QWidget* main = AidmateForm(QStringLiteral("frmMain"))) return main;
  if (QWidget* parent = dialog->parentWidget()) return parent->window();
  return nullptr;
}

}  // namespace

QString FormatSize(uint64_t bytes, bool kilobyteMinimum) {
  // The display helper writes "1,234.56" with a separator of our choice; the
  // text here takes the user's grouping and decimal marks, so a German user
  // reads "1.234,56" rather than the ambiguous "1.234.56". QLocale() is the
  // user's locale unless a test fixed another default.
  constexpr char kGroupMark = '\x1F';
  const QLocale locale;
  const QString written = QString::fromStdString(undel::display::FormatSize(
      bytes, kilobyteMinimum, std::string_view(&kGroupMark, 1)));
  const QString group = locale.groupSeparator();
  const QString decimal = locale.decimalPoint();
  QString text;
  text.reserve(written.size() + 4);
  for (const QChar c : written) {
    if (c == QLatin1Char(kGroupMark)) {
      text += group;
    } else if (c == u'.') {
      text += decimal;
    } else {
      text += c;
    }
  }
  return text;
}

QString FormatFileTime(uint64_t fileTime) {
  // Zero is how NTFS and the engine say "no time"; it is shown like an
  // invalid FAT date rather than shifted by the zone into the year 1600.
  if (fileTime == 0) return kNoTime;
  // The zone is read anew each time, so that a change of TZ shows at once.
  tzset();
  const std::optional<std::tm> local = undel::LocalTimeOfFileTime(fileTime);
  if (!local) return kNoTime;
  return DateTimeText(static_cast<long long>(local->tm_year) + 1900,
                      local->tm_mon + 1, local->tm_mday, local->tm_hour,
                      local->tm_min, local->tm_sec);
}

QString FormatDosDateTime(uint16_t date, uint16_t time) {
  const std::optional<undel::fat::FatDateTimeFields> fields =
      undel::fat::DecodeFatDateTime(date, time);
  if (!fields) return kNoTime;
  return DateTimeText(
      fields->year, static_cast<int>(fields->month),
      static_cast<int>(fields->day), static_cast<int>(fields->hours),
      static_cast<int>(fields->minutes), static_cast<int>(fields->seconds));
}

int quality(bool isDirectory, uint64_t freeClusters, uint64_t totalClusters) {
  return undel::display::Quality(isDirectory, freeClusters, totalClusters);
}

int IconIndex(bool isDirectory, bool isDeleted) {
  if (isDirectory) return isDeleted ? 4 : 5;
  return isDeleted ? 0 : 1;
}

QPoint PlaceOverMainPosition(const QRect& mainFrame, const QSize& dialogSize,
                             const QSize& screenSize) {
  // C++ integer division truncates toward zero, as the placement wants.
  int left = mainFrame.left() + (mainFrame.width() - dialogSize.width()) / 2;
  int top =
      mainFrame.top() + (mainFrame.height() - dialogSize.height() - 50) / 2;
  // At least 50 pixels of the dialog stay on the screen: its left edge no
  // further right than 50 pixels before the screen's right edge, its right
  // edge no further left than 50 pixels into the screen; the same for top
  // and bottom.
  left = KeepWithin(left, 50 - dialogSize.width(), screenSize.width() - 50);
  top = KeepWithin(top, 50 - dialogSize.height(), screenSize.height() - 50);
  return QPoint(left, top);
}

void PlaceOverMain(QWidget* dialog) {
  if (dialog == nullptr) return;
  QWidget* main = MainWindowFor(dialog);
  if (main == nullptr || main == dialog) return;
  QScreen* screen = main->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The arithmetic works in the screen's own coordinates, so a second
  // monitor left of or above the first one places dialogs alike.
  const QRect screenRect = screen->geometry();
  const QRect mainFrame =
      main->frameGeometry().translated(-screenRect.topLeft());
  const QPoint place = PlaceOverMainPosition(
      mainFrame, dialog->frameGeometry().size(), screenRect.size());
  dialog->move(place + screenRect.topLeft());
}

bool AskYesNo(QWidget* owner, const QString& question) {
  return g_AidmateDLL_MessageBox(owner, question, Caption("LabMessagetitle"),
                                 kMbYesNo | kMbIconQuestion) == kIdYes;
}

QString FitText(const QFontMetrics& metrics, const QString& text, int width) {
  if (text.isEmpty() || metrics.horizontalAdvance(text) <= width) return text;
  const QString dots = QStringLiteral("...");
  auto fits = [&](qsizetype length) {
    return metrics.horizontalAdvance(text.left(length) + dots) <= width;
  };
  // A longer prefix is never narrower, so the longest fitting cut is found
  // by halving; a cut never reaches the full length.
  qsizetype low = 1;  // the answer when even one character is too wide
  qsizetype high = text.size() - 1;
  if (high < 1 || !fits(1)) return text.left(1) + dots;
  while (low < high) {
    const qsizetype middle = low + (high - low + 1) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  // Never end on the first half of a surrogate pair.
  if (low > 1 && text.at(low - 1).isHighSurrogate()) --low;
  return text.left(low) + dots;
}
