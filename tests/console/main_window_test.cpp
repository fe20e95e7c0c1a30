// The main window: its resize zones, minimum size, maximize and restore,
// the tabs, the exit prompt, the updater start and the language refresh.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include "console/lists/DriveList.h"
#include "console/pages/DrivePage.h"
#include "console/support/ConsoleState.h"
#include "console/support/TextTable.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "interfaces/rankwell.h"
#include "tests/console/console_harness.h"

using undel::testing::MessageBoxAnswerer;
using undel::testing::ShowFreshConsole;
using undel::testing::WaitUntil;

// Registers HitZone with Qt's meta-type system so hitZones_data can declare a HitZone column and
// hitZones can QFETCH it; without it the data table does not compile.
Q_DECLARE_METATYPE(HitZone)

namespace {

// This is the updater the console looks for in its program folder. init and cleanup delete it, so
// only updaterStartsFromTheProgramFolderWithExe runs with one present.
QString UpdaterPath() { return ProgramFolder() + QStringLiteral("/upkeeper"); }
QString MarkerPath() {
  return ProgramFolder() + QStringLiteral("/upkeeper.args");
}

// An updater that writes its arguments and its working folder.
void WriteUpdaterScript() {
  QFile script(UpdaterPath());
  QVERIFY(script.open(QIODevice::WriteOnly));
  // The script writes its arguments on the first line and its working folder on the second into a
  // temporary file, then renames it. The marker therefore appears only once it is complete, and
  // WaitUntil never reads it half written.
  script.write(
      "#!/bin/sh\n"
      "{ echo \"$@\"; pwd; } > upkeeper.args.tmp && "
      "mv upkeeper.args.tmp upkeeper.args\n");
  script.close();
  // Owner execute permission lets the shell script be launched directly.
  QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                                QFile::ExeOwner));
}

// Finds a named descendant of `window`. For a missing name it logs the name and returns null, so
// the log says which widget a failing check expected.
template <typename T>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qWarning("no child %s", name);
  return child;
}

}  // namespace

// Each test slot gets a newly shown console from init and loses it in cleanup. main_ is kept as
// windows_.frmMain, so a test that rebuilds the console must set both.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The updater files are removed before the console is shown, because showing it runs the updater
  // step that updaterIsNotStartedWhenMissing checks.
  void init() {
    QFile::remove(UpdaterPath());
    QFile::remove(MarkerPath());
    windows_ = ShowFreshConsole();
    main_ = windows_.frmMain;
  }
  // The console goes first, then any files a test's updater wrote, so the next test starts without
  // them.
  void cleanup() {
    DestroyConsole();
    QFile::remove(UpdaterPath());
    QFile::remove(MarkerPath());
  }

  // The rows pin the borders of a 700 × 527 window. The four corners are 8 × 8 squares, the left,
  // right and bottom edges are 8 pixels deep, and the top edge is only 3. For example, x 692..699
  // is the right edge and y 519..526 is the bottom edge.
  void hitZones_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("isNormalSize");
    QTest::addColumn<HitZone>("zone");
    // A 700 × 527 window.
    QTest::newRow("top-left corner")
        << QPoint(0, 0) << true << HitZone::kTopLeft;
    QTest::newRow("top-left corner, inner pixel")
        << QPoint(7, 7) << true << HitZone::kTopLeft;
    QTest::newRow("bottom-right corner")
        << QPoint(699, 526) << true << HitZone::kBottomRight;
    QTest::newRow("bottom-right corner, inner pixel")
        << QPoint(692, 519) << true << HitZone::kBottomRight;
    QTest::newRow("top-right corner")
        << QPoint(692, 0) << true << HitZone::kTopRight;
    QTest::newRow("top-right corner, lowest pixel")
        << QPoint(699, 7) << true << HitZone::kTopRight;
    QTest::newRow("bottom-left corner")
        << QPoint(0, 526) << true << HitZone::kBottomLeft;
    QTest::newRow("top edge") << QPoint(8, 0) << true << HitZone::kTop;
    QTest::newRow("top edge, third pixel row")
        << QPoint(350, 2) << true << HitZone::kTop;
    QTest::newRow("below the 3-pixel top edge")
        << QPoint(350, 3) << true << HitZone::kNone;
    QTest::newRow("top edge, last pixel before the corner")
        << QPoint(691, 0) << true << HitZone::kTop;
    QTest::newRow("left edge") << QPoint(0, 8) << true << HitZone::kLeft;
    QTest::newRow("left edge, inner pixel")
        << QPoint(7, 300) << true << HitZone::kLeft;
    QTest::newRow("right edge") << QPoint(699, 8) << true << HitZone::kRight;
    QTest::newRow("right edge, inner pixel")
        << QPoint(692, 518) << true << HitZone::kRight;
    QTest::newRow("bottom edge") << QPoint(8, 526) << true << HitZone::kBottom;
    QTest::newRow("bottom edge, upper pixel")
        << QPoint(350, 519) << true << HitZone::kBottom;
    // 518 = 526 − 8, one row above the 8-row bottom edge.
    QTest::newRow("above the bottom edge")
        << QPoint(350, 518) << true << HitZone::kNone;
    QTest::newRow("inside") << QPoint(350, 300) << true << HitZone::kNone;
    // With isNormalSize false every point gives kNone, even a corner, so a maximized window has no
    // resize zones.
    QTest::newRow("maximized corner")
        << QPoint(0, 0) << false << HitZone::kNone;
    QTest::newRow("maximized edge")
        << QPoint(699, 300) << false << HitZone::kNone;
  }
  void hitZones() {
    QFETCH(QPoint, point);
    QFETCH(bool, isNormalSize);
    QFETCH(HitZone, zone);
    QCOMPARE(WMNCHitTest(point, QSize(700, 527), isNormalSize), zone);
  }

  void windowStartsCentredAtItsDesignSize() {
    QCOMPARE(main_->size(), QSize(700, 527));
    QCOMPARE(main_->objectName(), QStringLiteral("frmMain"));
    QVERIFY(main_->windowFlags() & Qt::FramelessWindowHint);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Only x is checked, with one pixel of slack for halving an odd difference between the screen
    // width and the window width.
    QVERIFY(qAbs(main_->geometry().center().x() - screen.center().x()) <= 1);
    QCOMPARE(Child<QWidget>(main_, "panMain")->geometry(),
             QRect(24, 72, 659, 421));
  }

  void cannotBeMadeSmallerThanTheMinimum() {
    main_->resize(400, 300);
    // The minimum is 700 × 524, three pixels lower than the design height, so the width stops at
    // 700 and the height at 524.
    QCOMPARE(main_->size(), QSize(700, 524));
    // Growing to 900 × 700 adds 200 to the width and 173 (700 − 527) to the height, which the
    // checks below add to the design geometry.
    main_->resize(900, 700);
    // The pages follow all four edges.
    QCOMPARE(Child<QWidget>(main_, "panMain")->geometry(),
             QRect(24, 72, 659 + 200, 421 + 173));
    // Right-anchored controls keep their distance to the right edge.
    QCOMPARE(Child<QWidget>(main_, "btnClose")->x(), 652 + 200);
  }

  void maximizeCoversTheWorkAreaAndRestoreReturns() {
    // Moving first makes the restore geometry differ from the centred start, so the checks show
    // that normalBounds records the place before maximizing.
    main_->move(40, 30);
    const QRect before = main_->geometry();
    auto* btnMax = Child<QPushButton>(main_, "btnMax");
    auto* btnRestore = Child<QPushButton>(main_, "btnRestore");
    QVERIFY(btnMax->isVisible());
    QVERIFY(!btnRestore->isVisible());

    QTest::mouseClick(btnMax, Qt::LeftButton);
    const QRect area = main_->screen()->availableGeometry();
    // The maximized frame reaches 2 pixels past the work area's left, top and right, and ends one
    // pixel above its last row. A 1920 × 1040 area at (0,0) gives (−2,−2) to (1921,1038), which is
    // 1924 × 1041 pixels.
    QCOMPARE(main_->geometry(),
             QRect(QPoint(area.left() - 2, area.top() - 2),
                   QPoint(area.right() + 2, area.bottom() - 1)));
    QVERIFY(!main_->isNormalSize());
    QVERIFY(!btnMax->isVisible());
    QVERIFY(btnRestore->isVisible());
    QCOMPARE(btnRestore->pos(), btnMax->pos());
    QCOMPARE(main_->normalBounds(), before);

    QTest::mouseClick(btnRestore, Qt::LeftButton);
    QCOMPARE(main_->geometry(), before);
    QVERIFY(main_->isNormalSize());
    QVERIFY(btnMax->isVisible());
    QVERIFY(!btnRestore->isVisible());
  }

  void doubleClickOnTheCaptionTogglesMaximize() {
    const QRect before = main_->geometry();
    QLabel* caption = Child<QLabel>(main_, "lblCaption");
    QTest::mouseDClick(caption, Qt::LeftButton);
    QVERIFY(!main_->isNormalSize());
    QTest::mouseDClick(caption, Qt::LeftButton);
    QVERIFY(main_->isNormalSize());
    // The second double click restores the exact geometry from before the first.
    QCOMPARE(main_->geometry(), before);
  }

  void onlyTheBackgroundAndTheCaptionMoveTheWindow() {
    // A double click maximizes where a press would move the window: on the
    // background and the caption, not on the pages.
    QTest::mouseDClick(main_->drivePage()->findChild<QLabel*>("LabTitle"),
                       Qt::LeftButton);
    QVERIFY(main_->isNormalSize());
    // At (300, 20) the point is below the 3-pixel top edge, where hit testing gives kNone, so the
    // background takes the double click and maximizes.
    QTest::mouseDClick(main_, Qt::LeftButton, {}, QPoint(300, 20));
    QVERIFY(!main_->isNormalSize());
  }

  void tabsShowOnePageAndDisableThePressedTab() {
    auto* dataRecovery = Child<QPushButton>(main_, "btnFunc1");
    auto* about = Child<QPushButton>(main_, "btnFunc3");
    // The second tab overlaps the first by 13 pixels.
    QCOMPARE(about->x(), dataRecovery->x() + dataRecovery->width() - 13);
    // The pressed tab is the disabled one; at start that is btnFunc1, with panMain shown.
    QVERIFY(!dataRecovery->isEnabled());
    QVERIFY(main_->panMain()->isVisible());
    QVERIFY(!main_->panAidmate()->isVisible());

    QTest::mouseClick(about, Qt::LeftButton);
    QVERIFY(main_->panAidmate()->isVisible());
    QVERIFY(!main_->panMain()->isVisible());
    QVERIFY(!about->isEnabled());
    QVERIFY(dataRecovery->isEnabled());

    // The disabled tab takes no clicks; the other one switches back.
    QTest::mouseClick(dataRecovery, Qt::LeftButton);
    QVERIFY(main_->panMain()->isVisible());
    QVERIFY(!main_->panAidmate()->isVisible());
    QVERIFY(!dataRecovery->isEnabled());
    QVERIFY(about->isEnabled());
  }

  void exitPromptNoKeepsTheWindow() {
    const uint32_t folderList = TheConsoleState().folderList;
    // The answerer gives kIdNo to the message box that close() raises and keeps its text. The
    // check below therefore proves that exactly one prompt, LabEndapp, appeared.
    MessageBoxAnswerer answerer({kIdNo});
    QVERIFY(!main_->close());
    QCOMPARE(answerer.Texts(), QStringList{Caption("LabEndapp")});
    QVERIFY(main_->isVisible());
    QCOMPARE(TheConsoleState().folderList, folderList);
    // The list is still there: a row can be added.
    QCOMPARE(Add(folderList), uint8_t{1});
    ClearList(folderList);
  }

  void exitPromptYesClosesAndFreesTheLists() {
    const uint32_t folderList = TheConsoleState().folderList;
    const uint32_t searchList = TheConsoleState().searchList;
    MessageBoxAnswerer answerer({kIdYes});
    QVERIFY(main_->close());
    QCOMPARE(answerer.Texts(), QStringList{Caption("LabEndapp")});
    QVERIFY(!main_->isVisible());
    QCOMPARE(main_->drivePage()->driveList()->topLevelItemCount(), 0);
    // DeleteAll: the handles are unknown now, so Rankwell refuses them.
    QCOMPARE(Add(folderList), uint8_t{0});
    QCOMPARE(Add(searchList), uint8_t{0});
  }

  void updaterIsNotStartedWhenMissing() {
    // init() ran the updater step with no file in the program folder.
    QVERIFY(!QFile::exists(UpdaterPath()));
    // Gives the event loop 300 ms before checking that no marker appeared.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(MarkerPath()));
  }

  void updaterStartsFromTheProgramFolderWithExe() {
    // init's console already ran its updater step with no updater present, so it is destroyed
    // before the script is written.
    DestroyConsole();
    WriteUpdaterScript();
    // The real first show: Timer1 starts the updater half a second later.
    windows_ = CreateConsole();
    main_ = windows_.frmMain;
    main_->show();
    QVERIFY(WaitUntil([] { return QFile::exists(MarkerPath()); }));
    QFile marker(MarkerPath());
    QVERIFY(marker.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(marker.readAll()).split('\n', Qt::SkipEmptyParts);
    // The first marker line is the argument list and the second the working folder. canonicalPath
    // resolves links and dots, so the same folder compares equal.
    QCOMPARE(lines.value(0), QStringLiteral("-exe"));
    QCOMPARE(QDir(lines.value(1)).canonicalPath(),
             QDir(ProgramFolder()).canonicalPath());
  }

  void languageChangeRefreshesHintsAndColumns() {
    QVERIFY(g_AidmateDLL_LoadLanguage(QStringLiteral(":/translations/de.lng")));
    DriveList* drives = main_->drivePage()->driveList();
    // The change reaches the main window as a posted event.
    QVERIFY(WaitUntil([&] {
      return drives->headerItem()->text(DriveList::kDisk) ==
             Caption("LabPartition");
    }));
    // The German caption must differ from the English "Disk"; otherwise the wait above would prove
    // nothing.
    QVERIFY(Caption("LabPartition") != QStringLiteral("Disk"));
    QCOMPARE(drives->headerItem()->text(DriveList::kFormat),
             Caption("LabFormat"));
    auto* quick = Child<QPushButton>(main_, "btnQuickscan");
    // The hint passes through WithLineBreaks, and the next two checks require real line breaks
    // with no literal #13#10 left.
    QCOMPARE(quick->toolTip(), WithLineBreaks(Caption("LabQuickhit")));
    QVERIFY(quick->toolTip().contains(QLatin1Char('\n')));
    QVERIFY(!quick->toolTip().contains(QStringLiteral("#13#10")));
    QCOMPARE(Child<QLabel>(main_, "LabInfo")->text(), Caption("LabDescript"));
    QCOMPARE(Child<QLabel>(main_, "LabTitle")->text(),
             Child<QPushButton>(main_, "btnFunc1")->text());
    // English is loaded again, and the test ends only after the drive header reads Disk once more.
    QVERIFY(g_AidmateDLL_LoadLanguage(QStringLiteral(":/translations/en.lng")));
    QVERIFY(WaitUntil([&] {
      return drives->headerItem()->text(DriveList::kDisk) ==
             QStringLiteral("Disk");
    }));
  }

 private:
  // Holds the windows from the latest ShowFreshConsole or CreateConsole, the console that cleanup
  // destroys.
  ConsoleWindows windows_;
  TfrmMain* main_ = nullptr;
};

CONSOLE_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
