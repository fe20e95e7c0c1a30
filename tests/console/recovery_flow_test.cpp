// A recovery through the real windows: a scan through the scan dialog,
// ticks through the tree's state icons, Recover or "Recover This One", the
// folder dialog answered, the recovery dialog polling the engine, and the
// files written compared byte for byte with the fixture's manifest; the
// refusals of a target on the scanned volume or without room, a target
// that cannot be written, Stop while paused, and the search page's Recover.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "console/controls/HeaderCheckBox.h"
#include "console/controls/StateIconDelegate.h"
#include "console/dialogs/FilterDialog.h"
#include "console/dialogs/RecoveryProgressDialog.h"
#include "console/dialogs/SaveReport.h"
#include "console/pages/DrivePage.h"
#include "console/pages/ResultPage.h"
#include "console/pages/SearchPage.h"
#include "console/support/ConsoleState.h"
#include "console/support/TextTable.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "interfaces/undelcore.h"
#include "tests/console/console_harness.h"
#include "tests/console/found_items.h"
#include "tests/console/search_steps.h"
#include "tests/console/window_steps.h"
#include "tests/fixtures.h"
#include "tests/sha256.h"

using undel::testing::ClickAnswering;
using undel::testing::FilterChoice;
using undel::testing::FindResultViews;
using undel::testing::FixturePath;
using undel::testing::FoundItems;
using undel::testing::ManifestItem;
using undel::testing::MessageBoxAnswerer;
using undel::testing::ShowCounter;
using undel::testing::ShowFreshConsole;
using undel::testing::WhenModalDialogShows;

namespace {

constexpr int kPictureGroup = 2;

// ---- What the manifest says a recovery writes -------------------------------

QString ParentOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash < 0 ? QString() : path.left(slash);
}

QString LastPart(const QString& path) {
  return path.mid(path.lastIndexOf('/') + 1);
}

struct Expected {
  // Path below the target → SHA-256 of the contents; empty where the
  // clusters were reused since (only the file's presence is known).
  std::map<QString, QString> files;
  // Files whose name lost its first letter on the FAT volume: path with the
  // name as it was → contents, matched without the first letter.
  std::map<QString, QString> firstLetterLost;
};

// The files a recovery of `scope` writes (empty: everything ticked from the
// root; else that folder, recreated in the target with what lies below
// it): the deleted files the scan finds, and the live ones too with
// `liveToo`, deleted folders' files included (the quick scan enters
// deleted folders on FAT as on NTFS).
Expected ExpectedFiles(const char* fixture, const QString& scope,
                       bool liveToo) {
  const QString base = ParentOf(scope);
  Expected expected;
  for (const ManifestItem& item : FoundItems(fixture)) {
    if (item.isDirectory || (!item.deleted && !liveToo)) {
      continue;
    }
    const QString shown = QString::fromStdString(item.path);
    if (!scope.isEmpty() && !shown.startsWith(scope + '/')) continue;
    const QString below = base.isEmpty() ? shown : shown.mid(base.size() + 1);
    const QString sha = item.HasNote("overwritten")
                            ? QString()
                            : QString::fromStdString(item.sha256);
    if (item.HasNote("first-char-lost")) {
      expected.firstLetterLost[below] = sha;
    } else {
      expected.files[below] = sha;
    }
  }
  return expected;
}

// Every regular file below `folder` by its path from there, with the
// SHA-256 of its contents.
std::map<QString, QString> WrittenFiles(const QString& folder) {
  std::map<QString, QString> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  const QDir root(folder);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    files[root.relativeFilePath(path)] = QString::fromStdString(
        undel::testing::Sha256Hex(std::span<const uint8_t>(
            reinterpret_cast<const uint8_t*>(bytes.constData()),
            static_cast<size_t>(bytes.size()))));
  }
  return files;
}

// Every folder below `folder`, by its path from there.
std::set<QString> WrittenFolders(const QString& folder) {
  std::set<QString> folders;
  QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  const QDir root(folder);
  while (it.hasNext()) folders.insert(root.relativeFilePath(it.next()));
  return folders;
}

// The files written are exactly the expected ones, each with its contents,
// in the folders the volume holds them in.
void CompareWithManifest(const QString& target, const Expected& expected) {
  const std::map<QString, QString> written = WrittenFiles(target);
  std::set<QString> matched;
  std::set<QString> folders;
  auto addFolders = [&folders](const QString& path) {
    for (QString up = ParentOf(path); !up.isEmpty(); up = ParentOf(up)) {
      folders.insert(up);
    }
  };
  for (const auto& [path, sha] : expected.files) {
    const auto found = written.find(path);
    QVERIFY2(found != written.end(), qPrintable("not written: " + path));
    if (!sha.isEmpty()) QVERIFY2(found->second == sha, qPrintable(path));
    matched.insert(path);
    addFolders(path);
  }
  for (const auto& [path, sha] : expected.firstLetterLost) {
    const QString folder = ParentOf(path);
    const QString rest = LastPart(path).mid(1);
    bool found = false;
    for (const auto& [writtenPath, writtenSha] : written) {
      if (matched.contains(writtenPath) || ParentOf(writtenPath) != folder ||
          LastPart(writtenPath).mid(1) != rest) {
        continue;
      }
      if (!sha.isEmpty()) QVERIFY2(writtenSha == sha, qPrintable(path));
      matched.insert(writtenPath);
      found = true;
      break;
    }
    QVERIFY2(found, qPrintable("not written: " + path));
    addFolders(path);
  }
  for (const auto& [path, sha] : written) {
    QVERIFY2(matched.contains(path), qPrintable("not expected: " + path));
  }
  QCOMPARE(WrittenFolders(target), folders);
}

// ---- Mounts and workers -----------------------------------------------------

// Runs a program; its exit code, or -1 when it could not run.
int Run(const QString& program, const QStringList& arguments,
        QString* output = nullptr) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) return -1;
  if (output != nullptr) {
    *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
  }
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Mounts made for a test, undone when it ends.
class Mounts {
 public:
  ~Mounts() {
    for (auto it = mountPoints_.rbegin(); it != mountPoints_.rend(); ++it) {
      Run("umount", {*it});
    }
    for (const QString& device : loopDevices_) Run("losetup", {"-d", device});
  }
  bool Mount(const QStringList& arguments, const QString& mountPoint) {
    if (Run("mount", arguments) != 0) return false;
    mountPoints_.push_back(mountPoint);
    return true;
  }
  // An NTFS file system of `source` (a device or an image file) through
  // ntfs-3g, writable.
  bool MountNtfs(const QString& source, const QString& mountPoint) {
    if (Run("ntfs-3g", {source, mountPoint}) != 0) return false;
    mountPoints_.push_back(mountPoint);
    return true;
  }
  // A loop device over `file`; empty when none could be made.
  QString AttachLoop(const QString& file) {
    QString device;
    if (Run("losetup", {"-f", "--show", file}, &device) != 0) return {};
    loopDevices_.push_back(device);
    return device;
  }

 private:
  std::vector<QString> mountPoints_;
  std::vector<QString> loopDevices_;
};

bool SaveWorkerFinished() {
  uint8_t finished = 0;
  GetProgressSave(nullptr, nullptr, nullptr, nullptr, nullptr, &finished);
  return finished != 0;
}

}  // namespace

// Stands in for the desktop's file manager: records the addresses that
// QDesktopServices would open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened << url; }
};

class RecoveryFlowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    windows_ = ShowFreshConsole();
    main_ = windows_.frmMain;
    const undel::testing::ResultViews views = FindResultViews(main_);
    tree_ = views.tree;
    list_ = views.folderList;
    QVERIFY(tree_ && list_);
    SetAutoRename(1);
  }
  void cleanup() { DestroyConsole(); }

  void recoverTickedItemsWritesTheManifest_data() {
    QTest::addColumn<QString>("fixture");
    QTest::newRow("NTFS") << "ntfs";
    QTest::newRow("FAT16") << "fat16";
  }
  void recoverTickedItemsWritesTheManifest() {
    QFETCH(QString, fixture);
    const QByteArray name = fixture.toLatin1();
    ScanThroughTheWindows(FixturePath(name.constData()));
    ClickTreeStateIcon(tree_->topLevelItem(0));
    QCOMPARE(TickOf(tree_->topLevelItem(0)), int{kTicked});

    QTemporaryDir target;
    const QStringList messages = ClickRecover(target.path());
    CompareWithManifest(target.path(),
                        ExpectedFiles(name.constData(), {}, false));
    // Files whose clusters were written over since are written too, and the
    // closing message counts them apart, as probably damaged.
    const auto& report = windows_.FrmRecoveryProgress->LastRun();
    const QString closing = report.reused == 0
                                ? Caption("LabRestoreok")
                                : WithLineBreaks(Caption("LabRestoreReport")
                                                     .arg(report.complete)
                                                     .arg(report.reused)
                                                     .arg(0)
                                                     .arg(0));
    QCOMPARE(messages, QStringList{closing});
    // The details name each of them with what happened to it.
    const SaveReport details = ReadSaveReport();
    QCOMPARE(static_cast<qulonglong>(details.notComplete.size()),
             report.reused);
    for (const QString& line : details.notComplete) {
      QVERIFY2(line.endsWith(QStringLiteral(": ") + Caption("LabReportReused")),
               qPrintable(line));
      QVERIFY2(!line.startsWith('/'), qPrintable(line));
    }
    QCOMPARE(TheConsoleState().targetFolder, target.path() + '/');
    QCOMPARE(TheConsoleState().saveMode, 1);
    QVERIFY(!TheConsoleState().saveSingle);
    QCOMPARE(TheConsoleState().saveState, 0);
    const auto& run = windows_.FrmRecoveryProgress->LastRun();
    QVERIFY(run.started && !run.stopped);
    // Every file was written, from clusters still its own or not.
    QCOMPARE(run.complete + run.reused, run.filesSaved);
    QCOMPARE(run.unreadable + run.failed, qulonglong{0});
    QCOMPARE(
        windows_.FrmRecoveryProgress->findChild<QProgressBar*>("XProcessBar1")
            ->value(),
        100);
    // The ticks are left as they were: the same selection can go again.
    QCOMPARE(TickOf(tree_->topLevelItem(0)), int{kTicked});
  }

  // "Recover This One" on a folder, from the tree (menu source 3) and from
  // the folder list (1): the folder is made in the target with its deleted
  // files, ticked or not, and with its live files too while "Only display
  // deleted files" is off.
  void recoverThisOneOnAFolder_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("menuSource");
    QTest::addColumn<bool>("liveToo");
    QTest::newRow("NTFS tree, deleted only") << "ntfs"
                                             << "Documents" << 3 << false;
    QTest::newRow("NTFS folder list, deleted only")
        << "ntfs"
        << "Documents" << 1 << false;
    QTest::newRow("NTFS tree, live too") << "ntfs"
                                         << "Documents" << 3 << true;
    QTest::newRow("FAT16 folder list, live too") << "fat16"
                                                 << "Pictures" << 1 << true;
    QTest::newRow("FAT16 tree, nested, deleted only")
        << "fat16"
        << "Documents/Reports" << 3 << false;
  }
  void recoverThisOneOnAFolder() {
    QFETCH(QString, fixture);
    QFETCH(QString, folder);
    QFETCH(int, menuSource);
    QFETCH(bool, liveToo);
    const QByteArray name = fixture.toLatin1();
    ScanThroughTheWindows(FixturePath(name.constData()));
    if (liveToo) ShowLiveFiles();

    QTemporaryDir target;
    const QStringList messages =
        menuSource == 3 ? RecoverThisOneFromTree(folder, target.path())
                        : RecoverThisOneFromList(folder, target.path());
    QCOMPARE(messages, QStringList{Caption("LabRestoreok")});
    QCOMPARE(TheConsoleState().menuSource, menuSource);
    QVERIFY(TheConsoleState().saveSingle);
    QCOMPARE(TheConsoleState().saveMode, 1);
    CompareWithManifest(target.path(),
                        ExpectedFiles(name.constData(), folder, liveToo));
  }

  // With nothing ticked Recover says how to tick instead of asking for a
  // folder that would receive nothing; no save starts.
  void nothingTickedAsksForATickFirst() {
    ScanThroughTheWindows(FixturePath("fat16"));
    QCOMPARE(TickOf(tree_->topLevelItem(0)), int{kUnticked});
    ShowCounter dialogShows(windows_.FrmRecoveryProgress);
    bool folderDialogShown = false;
    WhenModalDialogShows(
        [&folderDialogShown](QWidget* dialog) {
          folderDialogShown = true;
          static_cast<QDialog*>(dialog)->reject();
        },
        300);
    const QStringList messages = ClickAnswering(Named("btnRecovery"), {kIdOk});
    QCOMPARE(messages, QStringList{Caption("LabNothingTicked")});
    QTest::qWait(400);  // the watch for a folder dialog has ended
    QVERIFY(!folderDialogShown);
    QCOMPARE(dialogShows.shows, 0);
    QCOMPARE(TheConsoleState().saveState, 0);
  }

  // A target with or without its "/" gets exactly one.
  void targetGetsExactlyOneSlash_data() {
    QTest::addColumn<bool>("withSlash");
    QTest::newRow("without a slash") << false;
    QTest::newRow("with a slash") << true;
  }
  void targetGetsExactlyOneSlash() {
    QFETCH(bool, withSlash);
    ScanThroughTheWindows(FixturePath("fat16"));
    ClickTreeStateIcon(tree_->topLevelItem(0));
    QTemporaryDir target;
    MessageBoxAnswerer answerer({kIdOk});
    main_->RecoverFolderInto(1, target.path() + (withSlash ? "/" : ""));
    QCOMPARE(answerer.Texts().size(), 1);
    QCOMPARE(TheConsoleState().targetFolder, target.path() + '/');
    CompareWithManifest(target.path(), ExpectedFiles("fat16", {}, false));
  }

  void cancelledFolderDialogDoesNothing() {
    ScanThroughTheWindows(FixturePath("fat16"));
    ClickTreeStateIcon(tree_->topLevelItem(0));
    ShowCounter dialogShows(windows_.FrmRecoveryProgress);
    QString title;
    WhenModalDialogShows([&title](QWidget* dialog) {
      title = dialog->windowTitle();
      static_cast<QDialog*>(dialog)->reject();
    });
    const QStringList texts = ClickAnswering(Named("btnRecovery"), {});
    QCOMPARE(title, Caption("LabSelectfolder"));
    QCOMPARE(dialogShows.shows, 0);
    QVERIFY(texts.isEmpty());
    QCOMPARE(TheConsoleState().saveState, 0);
  }

  // The end of a recovery offers to open the target folder (the desktop's
  // file manager gets its address), and the next folder dialog starts in
  // that folder.
  void theTargetCanBeOpenedAndIsRemembered() {
    ScanThroughTheWindows(FixturePath("fat16"));
    ClickTreeStateIcon(tree_->topLevelItem(0));
    QTemporaryDir target;
    UrlCatcher fileManager;
    QDesktopServices::setUrlHandler("file", &fileManager, "Open");
    AnswerFolderDialog(target.path(), {});
    QString endText;
    QTimer openFolder;
    openFolder.setInterval(10);
    connect(&openFolder, &QTimer::timeout, [&endText] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      if (auto* open = box->findChild<QPushButton*>("btnOpenFolder")) {
        endText = box->text();
        open->click();
      }
    });
    openFolder.start();
    QTest::mouseClick(Named("btnRecovery"), Qt::LeftButton);
    openFolder.stop();
    QDesktopServices::unsetUrlHandler("file");
    QVERIFY(!endText.isEmpty());
    QCOMPARE(fileManager.opened,
             QList<QUrl>{QUrl::fromLocalFile(target.path() + '/')});

    QString startFolder;
    WhenModalDialogShows([&startFolder](QWidget* dialog) {
      startFolder = static_cast<QFileDialog*>(dialog)->directory().path();
      static_cast<QDialog*>(dialog)->reject();
    });
    ClickAnswering(Named("btnRecovery"), {});
    QCOMPARE(QDir(startFolder).canonicalPath(),
             QDir(target.path()).canonicalPath());
  }

  // The scanned image itself as the target: refused before anything is
  // saved, and the image is left as it was.
  void targetOnTheScannedImageIsRefused() {
    QTemporaryDir folder;
    const QString image = folder.filePath("scanned.img");
    QVERIFY(QFile::copy(FixturePath("fat16"), image));
    ScanThroughTheWindows(image);
    ClickTreeStateIcon(tree_->topLevelItem(0));
    const std::map<QString, QString> before = WrittenFiles(folder.path());
    ShowCounter dialogShows(windows_.FrmRecoveryProgress);
    MessageBoxAnswerer answerer({kIdOk});
    main_->RecoverFolderInto(1, image);
    QCOMPARE(answerer.Texts(),
             QStringList{WithLineBreaks(Caption("LabCurrentDriver"))});
    QCOMPARE(dialogShows.shows, 0);
    QCOMPARE(WrittenFiles(folder.path()), before);
    QCOMPARE(TheConsoleState().saveState, 0);
  }

  // A folder inside a mounted file system of the scanned volume: of the
  // scanned loop device, or of the scanned image file itself. Needs root
  // (losetup, ntfs-3g); skipped otherwise.
  void targetInsideTheMountedScannedVolumeIsRefused_data() {
    QTest::addColumn<bool>("throughLoopDevice");
    QTest::newRow("loop device") << true;
    QTest::newRow("image file") << false;
  }
  void targetInsideTheMountedScannedVolumeIsRefused() {
    QFETCH(bool, throughLoopDevice);
    if (::geteuid() != 0) QSKIP("needs root for losetup and mount");
    QTemporaryDir folder;
    const QString image = folder.filePath("mounted.img");
    QVERIFY(QFile::copy(FixturePath("ntfs"), image));
    QVERIFY(QDir(folder.path()).mkdir("mnt"));
    const QString mountPoint = folder.filePath("mnt");
    Mounts mounts;
    QString scanned = image;
    if (throughLoopDevice) {
      scanned = mounts.AttachLoop(image);
      if (scanned.isEmpty()) QSKIP("no loop device");
    }
    if (!mounts.MountNtfs(scanned, mountPoint)) QSKIP("ntfs-3g cannot mount");
    ScanThroughTheWindows(scanned);
    ClickTreeStateIcon(tree_->topLevelItem(0));
    const QString target = mountPoint + "/Documents";
    const std::map<QString, QString> before = WrittenFiles(mountPoint);
    ShowCounter dialogShows(windows_.FrmRecoveryProgress);
    const QStringList messages = ClickRecover(target);
    QCOMPARE(messages,
             QStringList{WithLineBreaks(Caption("LabCurrentDriver"))});
    QCOMPARE(dialogShows.shows, 0);
    QCOMPARE(WrittenFiles(mountPoint), before);
  }

  // A target on a file system too small for what is ticked. Needs root to
  // mount a small tmpfs; skipped otherwise.
  void targetWithoutRoomIsRefused() {
    if (::geteuid() != 0) QSKIP("needs root to mount a small tmpfs");
    ScanThroughTheWindows(FixturePath("ntfs"));
    ClickTreeStateIcon(tree_->topLevelItem(0));
    QTemporaryDir small;
    Mounts mounts;
    if (!mounts.Mount({"-t", "tmpfs", "-o", "size=64k", "tmpfs", small.path()},
                      small.path())) {
      QSKIP("tmpfs cannot be mounted");
    }
    ShowCounter dialogShows(windows_.FrmRecoveryProgress);
    const QStringList messages = ClickRecover(small.path());
    QCOMPARE(messages, QStringList{Caption("LabLowVolume")});
    QCOMPARE(dialogShows.shows, 0);
    QVERIFY(WrittenFiles(small.path()).empty());
    QCOMPARE(TheConsoleState().saveState, 0);
  }

  // A target the engine cannot write to: the recovery does not end as
  // complete; it counts the files that were not written (the folder they
  // go into cannot be made, and each of its files is reported failed).
  void unwritableTargetIsReported() {
    ScanThroughTheWindows(FixturePath("ntfs"));
    QTemporaryDir folder;
    const QString target = folder.filePath("locked");
    QVERIFY(QDir(folder.path()).mkdir("locked"));
    Mounts mounts;
    if (::geteuid() == 0) {
      // Root writes through file modes: a read-only file system instead.
      if (!mounts.Mount({"-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", target},
                        target)) {
        QSKIP("tmpfs cannot be mounted");
      }
    } else {
      QVERIFY(
          QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner));
    }
    const QStringList messages = RecoverThisOneFromTree("Documents", target);
    const Expected expected = ExpectedFiles("ntfs", "Documents", false);
    const auto files = static_cast<qulonglong>(expected.files.size());
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0],
             WithLineBreaks(
                 Caption("LabRestoreReport").arg(0).arg(0).arg(0).arg(files)));
    const auto& run = windows_.FrmRecoveryProgress->LastRun();
    QVERIFY(run.started && !run.stopped);
    QCOMPARE(run.failed, files);
    QCOMPARE(run.filesSaved, qulonglong{0});
    QVERIFY(WrittenFiles(target).empty());
  }

  // Pause pressed as the dialog shows holds the save worker as soon as it
  // starts; Stop while paused ends it, the dialog waits for its end and
  // says the recovery was aborted.
  void stopWhilePausedAborts() {
    ScanThroughTheWindows(FixturePath("ntfs"));
    ClickTreeStateIcon(tree_->topLevelItem(0));
    QTemporaryDir target;
    QString pauseCaption;
    std::optional<bool> finishedWhilePaused;
    bool closedWhilePaused = true;
    auto pauseThenStop = [&](QWidget* dialog) {
      auto* pause = dialog->findChild<QPushButton*>("btnP");
      QTest::mouseClick(pause, Qt::LeftButton);
      pauseCaption = pause->text();
      QTimer::singleShot(500, dialog, [&, dialog] {
        finishedWhilePaused = SaveWorkerFinished();
        // Escape does not close the dialog over a held worker.
        QTest::keyClick(dialog, Qt::Key_Escape);
        closedWhilePaused = !dialog->isVisible();
        QTest::mouseClick(dialog->findChild<QPushButton*>("btnStop"),
                          Qt::LeftButton);
      });
    };
    const QStringList messages = ClickRecover(target.path(), pauseThenStop);
    QCOMPARE(pauseCaption, Caption("LabContinue"));
    QVERIFY(finishedWhilePaused.has_value());
    QVERIFY(!*finishedWhilePaused);
    QVERIFY(!closedWhilePaused);
    QCOMPARE(messages, QStringList{Caption("LabRestorestop")});
    const auto& run = windows_.FrmRecoveryProgress->LastRun();
    QVERIFY(run.started && run.stopped);
    QVERIFY(run.filesSaved < ExpectedFiles("ntfs", {}, false).files.size());
    QVERIFY(SaveWorkerFinished());
    QCOMPARE(TheConsoleState().saveState, 0);
    QVERIFY(!TheConsoleState().saveStopped);
    QVERIFY(!windows_.FrmRecoveryProgress->isVisible());
    QVERIFY(WrittenFiles(target.path()).size() <= run.filesSaved);
  }

  // Recover on the search page: the ticked rows of the search list, filled
  // by a type group or by typed masks, each into its folder below the
  // target.
  void recoverFromTheSearchPage_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("masks");
    QTest::addColumn<bool>("typed");
    QTest::newRow("NTFS, picture group")
        << "ntfs" << TypeGroupMasks(kPictureGroup) << false;
    QTest::newRow("FAT16, typed masks") << "fat16"
                                        << "*.jpg|*.txt" << true;
  }
  void recoverFromTheSearchPage() {
    QFETCH(QString, fixture);
    QFETCH(QString, masks);
    QFETCH(bool, typed);
    const QByteArray name = fixture.toLatin1();
    ScanThroughTheWindows(FixturePath(name.constData()));
    FilterChoice choice;
    if (typed) {
      choice.entry = kCustomEntry;
      choice.typed = masks;
    } else {
      choice.entry = TypeGroupOfMasks(masks);
      QVERIFY(choice.entry != kCustomEntry);
    }
    QVERIFY(undel::testing::RunFilterDialog(Named("btnSearch"), choice).shown);
    SearchPage* search = main_->searchPage();
    QVERIFY(search->isVisible());
    auto* rows = search->findChild<QTreeView*>("LwVclListView2");
    QVERIFY(rows->model()->rowCount() > 0);
    // The header check box ticks every row.
    auto* header = search->findChild<HeaderCheckBox*>("LwVclListCheckbox2");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      header->CheckBoxRect().center());

    QTemporaryDir target;
    const QStringList messages = ClickRecover(
        target.path(), {}, search->findChild<QPushButton*>("btnRecovery1"));
    QCOMPARE(messages, QStringList{Caption("LabRestoreok")});
    QCOMPARE(TheConsoleState().saveMode, 2);
    QVERIFY(!TheConsoleState().saveSingle);
    Expected expected = ExpectedFiles(name.constData(), {}, false);
    const QStringList suffixes = QString(masks).remove('*').split('|');
    auto unmasked = [&suffixes](const auto& entry) {
      for (const QString& suffix : suffixes) {
        if (entry.first.endsWith(suffix, Qt::CaseInsensitive)) return false;
      }
      return true;
    };
    std::erase_if(expected.files, unmasked);
    std::erase_if(expected.firstLetterLost, unmasked);
    QCOMPARE(static_cast<int>(expected.files.size() +
                              expected.firstLetterLost.size()),
             rows->model()->rowCount());
    CompareWithManifest(target.path(), expected);
  }

  // "Recover This One" from the search list saves the row's file, though
  // its row is not ticked, straight into the target.
  void recoverThisOneFromTheSearchList() {
    ScanThroughTheWindows(FixturePath("fat16"));
    FilterChoice masks;
    masks.entry = kCustomEntry;
    masks.typed = QStringLiteral("*.jpg");
    QVERIFY(undel::testing::RunFilterDialog(Named("btnSearch"), masks).shown);
    auto* rows = main_->searchPage()->findChild<QTreeView*>("LwVclListView2");
    QAbstractItemModel* model = rows->model();
    const QString file = QStringLiteral("Deleted photo.jpg");
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
      if (model->index(r, 1).data().toString() == file) row = r;
    }
    QVERIFY(row >= 0);
    const QModelIndex cell = model->index(row, 1);
    rows->scrollTo(cell);
    auto* menu = main_->findChild<QMenu*>("LwVclPopupMenu1");
    QTest::mouseClick(rows->viewport(), Qt::RightButton, {},
                      rows->visualRect(cell).center());
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(TheConsoleState().menuSource, 2);

    QTemporaryDir target;
    QCOMPARE(TriggerRecoverThisOne(menu, target.path()),
             QStringList{Caption("LabRestoreok")});
    const Expected all = ExpectedFiles("fat16", {}, false);
    const QString sha = all.files.at("Pictures/" + file);
    const std::map<QString, QString> written = WrittenFiles(target.path());
    QCOMPARE(written, (std::map<QString, QString>{{file, sha}}));
  }

 private:
  QWidget* Named(const char* name) const {
    return main_->findChild<QWidget*>(name);
  }

  // A quick scan of `image` through the drive page, its prompt and the
  // scan dialog, landing on the result page.
  void ScanThroughTheWindows(const QString& image) {
    DrivePage* drives = main_->drivePage();
    QVERIFY(drives->AddImageRow(image));
    ClickAnswering(drives->btnQuickscan(), {kIdYes});
    QVERIFY(main_->resultPage()->isVisible());
    QCOMPARE(tree_->topLevelItemCount(), 1);
  }

  // Clicks `button` (Recover of the result page when null), answers the
  // folder dialog with `target` (and, once the recovery dialog shows, runs
  // `onRecoveryDialog`), and answers the messages with OK. Their texts.
  QStringList ClickRecover(const QString& target,
                           std::function<void(QWidget*)> onRecoveryDialog = {},
                           QPushButton* button = nullptr) {
    AnswerFolderDialog(target, onRecoveryDialog);
    return ClickAnswering(button != nullptr
                              ? button
                              : main_->findChild<QPushButton*>("btnRecovery"),
                          {kIdOk});
  }

  void AnswerFolderDialog(const QString& target,
                          std::function<void(QWidget*)> onRecoveryDialog) {
    WhenModalDialogShows([target, onRecoveryDialog](QWidget* dialog) {
      auto* folders = qobject_cast<QFileDialog*>(dialog);
      QVERIFY(folders != nullptr);
      QCOMPARE(folders->windowTitle(), Caption("LabSelectfolder"));
      QCOMPARE(folders->fileMode(), QFileDialog::Directory);
      QVERIFY(folders->testOption(QFileDialog::ShowDirsOnly));
      // A fresh folder for the recovered files can be made in it.
      QVERIFY(!folders->testOption(QFileDialog::ReadOnly));
      if (onRecoveryDialog) WhenModalDialogShows(onRecoveryDialog);
      folders->setDirectory(target);
      static_cast<QDialog*>(folders)->accept();
    });
  }

  QTreeWidgetItem* FindFolder(const QString& path) const {
    QTreeWidgetItem* item = tree_->topLevelItem(0);
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; item != nullptr && i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == part) next = item->child(i);
      }
      item = next;
    }
    return item;
  }

  void MakeVisible(QTreeWidgetItem* item) {
    for (QTreeWidgetItem* up = item->parent(); up != nullptr;
         up = up->parent()) {
      up->setExpanded(true);
    }
    tree_->scrollToItem(item);
    QCoreApplication::processEvents();
  }

  void ClickTreeStateIcon(QTreeWidgetItem* item) {
    MakeVisible(item);
    QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {},
                      StateIconRect(tree_->visualItemRect(item)).center());
  }

  int TickOf(QTreeWidgetItem* item) const {
    return item->data(0, kStateIconRole).toInt();
  }

  // "Only display deleted files" off; its tip dialog is closed.
  void ShowLiveFiles() {
    WhenModalDialogShows(
        [](QWidget* tip) {
          if (auto* ok = tip->findChild<QPushButton*>("Button1")) ok->click();
        },
        2000);
    QTest::mouseClick(Named("XCheckBox1"), Qt::LeftButton);
    QVERIFY(!TheConsoleState().onlyDeleted);
  }

  QStringList RecoverThisOneFromTree(const QString& folder,
                                     const QString& target) {
    QTreeWidgetItem* item = FindFolder(folder);
    if (item == nullptr) {
      qWarning("no folder %s in the tree", qPrintable(folder));
      return {};
    }
    MakeVisible(item);
    auto* menu = main_->findChild<QMenu*>("LwVclPopupMenu1");
    QTest::mouseClick(tree_->viewport(), Qt::RightButton, {},
                      tree_->visualItemRect(item).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return {};
    return TriggerRecoverThisOne(menu, target);
  }

  QStringList RecoverThisOneFromList(const QString& folder,
                                     const QString& target) {
    // The list shows the folder's parent; the folder is one of its rows.
    QTreeWidgetItem* parent = FindFolder(ParentOf(folder));
    if (parent == nullptr) return {};
    MakeVisible(parent);
    const QRect cell = tree_->visualItemRect(parent);
    QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {},
                      QPoint(cell.left() + 48, cell.center().y()));
    QAbstractItemModel* model = list_->model();
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
      if (model->index(r, 0).data().toString() == LastPart(folder)) row = r;
    }
    if (row < 0) {
      qWarning("no row %s in the folder list", qPrintable(folder));
      return {};
    }
    const QModelIndex index = model->index(row, 1);
    list_->scrollTo(index);
    auto* menu = main_->findChild<QMenu*>("LwVclPopupMenu1");
    QTest::mouseClick(list_->viewport(), Qt::RightButton, {},
                      list_->visualRect(index).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return {};
    return TriggerRecoverThisOne(menu, target);
  }

  QStringList TriggerRecoverThisOne(QMenu* menu, const QString& target) {
    AnswerFolderDialog(target, {});
    MessageBoxAnswerer answerer({kIdOk});
    QAction* restore = menu->findChild<QAction*>("MRestore");
    menu->hide();
    restore->trigger();
    return answerer.Texts();
  }

  ConsoleWindows windows_;
  TfrmMain* main_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTreeView* list_ = nullptr;
};

CONSOLE_TEST_MAIN(RecoveryFlowTest)
#include "recovery_flow_test.moc"
