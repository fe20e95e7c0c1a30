// The progress dialogs' clock: time run without the pauses, an estimate of
// the time left from the pace of the current phase, and how durations are
// written. Times are handed in, so nothing here waits.
#include <QTest>

#include "console/support/RunClock.h"

class RunClockTest : public QObject {
  Q_OBJECT

 private slots:
  void pausesDoNotCount() {
    RunClock clock;
    QCOMPARE(clock.RunningMs(5000), int64_t{0});
    clock.Start(1000);
    clock.Pause(4000);
    QCOMPARE(clock.RunningMs(9000), int64_t{3000});
    clock.Resume(10000);
    QCOMPARE(clock.RunningMs(12000), int64_t{5000});
    // A second Resume or Pause changes nothing.
    clock.Resume(13000);
    QCOMPARE(clock.RunningMs(13000), int64_t{6000});
  }

  void theEstimateFollowsThePaceOfThePhase() {
    RunClock clock;
    clock.Start(0);
    // Too early to judge: under 1 % or under two seconds.
    QVERIFY(!clock.RemainingMs(1000, 0.5));
    QVERIFY(!clock.RemainingMs(10000, 0.005));
    // A quarter in 10 s: 30 s left.
    QCOMPARE(clock.RemainingMs(10000, 0.25).value_or(-1), int64_t{30000});
    // A pause does not make the rest look slower.
    clock.Pause(10000);
    clock.Resume(70000);
    QCOMPARE(clock.RemainingMs(80000, 0.5).value_or(-1), int64_t{20000});
    // A second pass starts its bar from 0: its own pace counts.
    clock.NewPhase(80000, 0.0);
    QVERIFY(!clock.RemainingMs(81000, 0.1));
    QCOMPARE(clock.RemainingMs(84000, 0.1).value_or(-1), int64_t{36000});
    QVERIFY(!clock.RemainingMs(90000, 1.0));
  }

  void durationsAreWritten_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("under a second") << qint64{999} << "0:00";
    QTest::newRow("seconds") << qint64{7000} << "0:07";
    QTest::newRow("minutes") << qint64{754000} << "12:34";
    QTest::newRow("hours") << qint64{3723000} << "1:02:03";
    QTest::newRow("a day and more") << qint64{90061000} << "25:01:01";
    QTest::newRow("negative") << qint64{-5} << "0:00";
  }
  void durationsAreWritten() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(DurationText(ms), text);
  }
};

QTEST_GUILESS_MAIN(RunClockTest)
#include "run_clock_test.moc"
