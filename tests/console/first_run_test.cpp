// user.dat: whether the tip about items that cannot be ticked shows, read
// and written by the tip dialog's "Do not show this message in future".
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "console/dialogs/TipDialog.h"
#include "console/skin/Pictures.h"
#include "console/support/ConsoleHelpers.h"
#include "console/support/ConsoleState.h"
#include "console/support/FirstRun.h"
#include "interfaces/aidmate.h"
#include "tests/console/console_harness.h"

namespace {

// Returns an empty array when the file cannot be opened, so a missing user.dat reads the same as
// an empty one.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// QVERIFY only returns from this helper when the open fails, so the calling test goes on but is
// marked failed. Truncate leaves the file holding exactly `bytes`.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

}  // namespace

class FirstRunTest : public QObject {
  Q_OBJECT

 private slots:
  // The resource form is created once before the first test and shared by every test until
  // cleanupTestCase deletes it.
  void initTestCase() { resources_ = new TfrmResource(); }
  void cleanupTestCase() { delete resources_; }

  // Runs before every test function and every data row. Resetting the pointer deletes the previous
  // QTemporaryDir and its folder, so each row starts with an empty program folder and no user.dat.
  void init() {
    folder_.reset(new QTemporaryDir());
    QVERIFY(folder_->isValid());
    SetProgramFolder(folder_->path());
  }

  void UserDataLivesInAWritableProgramFolder() {
    // When the program folder exists and may be written, user.dat sits directly in it.
    QCOMPARE(UserDataFile(), QDir(folder_->path()).filePath("user.dat"));
  }

  // Installed: bin/ beside share/undelex. Even where the console may write
  // (run as administrator), the system's bin/ is left alone.
  void AnInstalledProgramKeepsUserDataInTheConfigFolder() {
    QVERIFY(QDir(folder_->path()).mkpath("bin"));
    QVERIFY(QDir(folder_->path()).mkpath("share/undelex"));
    SetProgramFolder(folder_->filePath("bin"));
    // This location comes from QStandardPaths for the application and lies outside the temporary
    // folder, so nothing there is cleaned up by init.
    const QString config =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QCOMPARE(UserDataFile(), QDir(config).filePath("user.dat"));
    WriteFirstRun(false);
    QVERIFY(!QFile::exists(folder_->filePath("bin/user.dat")));
    // Removes the file written into the shared config folder so later runs do not start with
    // FirstRun=false.
    QFile::remove(QDir(config).filePath("user.dat"));
  }

  void UserDataMovesToTheConfigFolderWithoutAProgramFolder() {
    // A program folder that does not exist sends user.dat to the config folder. Reading back false
    // shows the write landed there.
    SetProgramFolder(folder_->filePath("missing"));
    const QString config =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QCOMPARE(UserDataFile(), QDir(config).filePath("user.dat"));
    WriteFirstRun(false);
    QVERIFY(!ReadFirstRun());
    QVERIFY(!QFile::exists(folder_->filePath("missing/user.dat")));
    QFile::remove(QDir(config).filePath("user.dat"));
  }

  // Each row gives whether user.dat exists before the read, its bytes, the answer expected and the
  // bytes expected afterwards. An empty contentAfter means the file must be left byte for byte as
  // written. For example, the "yes" row answers true and the file becomes
  // "[Info]\nFirstRun=true\n".
  void ReadFirstRunAnswersAndRepairs_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QByteArray>("contentAfter");  // empty: unchanged
    const QByteArray written = "[Info]\nFirstRun=true\n";
    QTest::newRow("missing file") << false << QByteArray() << true << written;
    QTest::newRow("true") << true << QByteArray("[Info]\nFirstRun=true\n")
                          << true << QByteArray();
    QTest::newRow("false") << true << QByteArray("[Info]\nFirstRun=false\n")
                           << false << QByteArray();
    QTest::newRow("capitals and blanks count as true")
        << true << QByteArray("[Info]\nFirstRun= TRUE \n") << true
        << QByteArray();
    QTest::newRow("False") << true << QByteArray("[Info]\nFirstRun=False\n")
                           << false << QByteArray();
    QTest::newRow("section and key in other case")
        << true << QByteArray("[INFO]\r\nfirstrun=false\r\n") << false
        << QByteArray();
    QTest::newRow("yes is rewritten as true")
        << true << QByteArray("[Info]\nFirstRun=yes\n") << true << written;
    QTest::newRow("an empty value is rewritten")
        << true << QByteArray("[Info]\nFirstRun=\n") << true << written;
    // A FirstRun key under [Other] does not count. FirstRun=true is added at the end of [Info],
    // before its trailing blank line, and every other line is kept.
    QTest::newRow("other sections and keys are kept")
        << true << QByteArray("[Other]\nFirstRun=false\n\n[Info]\nLast=1\n\n")
        << true
        << QByteArray(
               "[Other]\nFirstRun=false\n\n[Info]\nLast=1\n"
               "FirstRun=true\n\n");
  }
  void ReadFirstRunAnswersAndRepairs() {
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(bool, expected);
    QFETCH(QByteArray, contentAfter);
    const QString path = UserDataFile();
    // In the "missing file" row nothing is written first, so ReadFirstRun itself must create the
    // file.
    if (fileExists) WriteAll(path, content);
    QCOMPARE(ReadFirstRun(), expected);
    QCOMPARE(ReadAll(path), contentAfter.isEmpty() ? content : contentAfter);
  }

  void WriteFirstRunCreatesTheFile() {
    const QString path = UserDataFile();
    // init gave an empty folder, so the first write has to create user.dat. Each write afterwards
    // replaces the whole file with a single [Info] section.
    QVERIFY(!QFile::exists(path));
    WriteFirstRun(false);
    QCOMPARE(ReadAll(path), QByteArray("[Info]\nFirstRun=false\n"));
    QVERIFY(!ReadFirstRun());
    WriteFirstRun(true);
    QCOMPARE(ReadAll(path), QByteArray("[Info]\nFirstRun=true\n"));
  }

  // A user.dat that cannot be written (here a folder of that name, since
  // the tests may run as root): reading still answers true, writing fails
  // without a word.
  void AnUnwritableFileStillAnswersTrue() {
    // A directory named user.dat fills the path, so no file can be opened there. The write of
    // false changes nothing, and the directory is still in place afterwards.
    QVERIFY(QDir(folder_->path()).mkdir("user.dat"));
    QVERIFY(ReadFirstRun());
    WriteFirstRun(false);
    QVERIFY(ReadFirstRun());
    QVERIFY(QFileInfo(UserDataFile()).isDir());
  }

  // The box is ticked exactly when the stored FirstRun is false.
  void TipDialogShowsTheStoredChoice_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("true") << QByteArray("[Info]\nFirstRun=true\n") << false;
    QTest::newRow("false") << QByteArray("[Info]\nFirstRun=false\n") << true;
  }
  void TipDialogShowsTheStoredChoice() {
    QFETCH(QByteArray, content);
    QFETCH(bool, ticked);
    WriteAll(UserDataFile(), content);
    TfrmExplain dialog;
    dialog.show();
    auto* box = dialog.findChild<QCheckBox*>("XCheckBox1");
    QVERIFY(box != nullptr);
    QCOMPARE(box->isChecked(), ticked);
    // Showing the choice writes nothing.
    QCOMPARE(ReadAll(UserDataFile()), content);
  }

  // With no user.dat in the fresh folder the read answers true, so the box starts unticked. The
  // click lands 8 pixels from the left edge, halfway down, which is on the box rather than on its
  // label.
  void TickingTheBoxWritesAtOnce() {
    TfrmExplain dialog;
    dialog.show();
    auto* box = dialog.findChild<QCheckBox*>("XCheckBox1");
    QVERIFY(box != nullptr);
    QVERIFY(!box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(box->isChecked());
    QVERIFY(dialog.isVisible());  // before OK
    // The choice is already on disk while the dialog is still open.
    QCOMPARE(ReadAll(UserDataFile()), QByteArray("[Info]\nFirstRun=false\n"));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(!box->isChecked());
    QCOMPARE(ReadAll(UserDataFile()), QByteArray("[Info]\nFirstRun=true\n"));
  }

  void OkAndCloseCloseTheDialog_data() {
    QTest::addColumn<QString>("button");
    // Each row names a button by its object name.
    QTest::newRow("OK") << "Button1";
    QTest::newRow("Close") << "btnClose";
  }
  void OkAndCloseCloseTheDialog() {
    QFETCH(QString, button);
    TfrmExplain dialog;
    dialog.show();
    auto* pressed = dialog.findChild<QPushButton*>(button);
    QVERIFY(pressed != nullptr);
    QTest::mouseClick(pressed, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
  }

  void TipDialogPlacesItselfOverTheMainWindow() {
    QWidget main;
    main.setGeometry(60, 40, 700, 527);
    main.show();
    // The dialog finds the main window through this registration. Geometry is moved into
    // screen-relative coordinates and the answer moved back, so the check holds on a screen that
    // does not start at the origin.
    g_AidmateDLL_AddForm("frmMain", &main);
    TfrmExplain dialog;
    dialog.show();
    const QRect screen = main.screen()->geometry();
    const QPoint expected = PlaceOverMainPosition(
        main.frameGeometry().translated(-screen.topLeft()),
        dialog.frameGeometry().size(), screen.size());
    QCOMPARE(dialog.pos(), expected + screen.topLeft());
    // The dialog keeps a fixed size of 431 by 201.
    QCOMPARE(dialog.size(), QSize(431, 201));
    // `main` lives only in this scope, so its registration is cleared with nullptr before it is
    // destroyed.
    g_AidmateDLL_AddForm("frmMain", nullptr);
  }

 private:
  // Replaced by init before each test; the folder is removed when the pointer is reset or
  // destroyed.
  QScopedPointer<QTemporaryDir> folder_;
  TfrmResource* resources_ = nullptr;
};

CONSOLE_TEST_MAIN(FirstRunTest)
#include "first_run_test.moc"
