// A scan through the real windows: the scan button, its prompt, the scan
// dialog polling the engine, and the landing on the result page (or back
// on the drive page after Stop); the refusals and the engine's errors.
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <cerrno>

#include "console/controls/HeaderCheckBox.h"
#include "console/dialogs/ScanProgressDialog.h"
#include "console/lists/DriveList.h"
#include "console/lists/NodeRules.h"
#include "console/pages/DrivePage.h"
#include "console/pages/ResultPage.h"
#include "console/support/ConsoleState.h"
#include "console/support/DriverInfo.h"
#include "console/support/TextTable.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "interfaces/undelcore.h"
#include "tests/console/console_harness.h"
#include "tests/console/window_steps.h"
#include "tests/fixtures.h"

using undel::testing::ClickAnswering;
using undel::testing::FindResultViews;
using undel::testing::FixturePath;
using undel::testing::ShowCounter;
using undel::testing::ShowFreshConsole;
using undel::testing::WaitUntil;
using undel::testing::WhenModalDialogShows;

namespace {

// NTFS boot sector fields that locate the master file table.
constexpr qint64 kBytesPerSectorOffset = 0x0B;     // 16 bits
constexpr qint64 kSectorsPerClusterOffset = 0x0D;  // 8 bits
constexpr qint64 kMftClusterOffset = 0x30;         // 64 bits

// Every folder of the tree as a path below its root item ("" for the root,
// "Documents/Reports" ...).
void CollectPaths(const QTreeWidgetItem* item, const QString& path,
                  QSet<QString>& paths) {
  paths.insert(path);
  for (int i = 0; i < item->childCount(); ++i) {
    const QTreeWidgetItem* child = item->child(i);
    CollectPaths(child,
                 path.isEmpty() ? child->text(0) : path + '/' + child->text(0),
                 paths);
  }
}

// The folders that hold the fixture's deleted files in their own place:
// files moved to the lost-files folder (their folder's record was reused)
// and names the file system no longer keeps whole are left out, and so are
// deleted folders where a quick scan does not enter them (FAT: only the
// deep pass finds what they held).
QSet<QString> FoldersOfDeletedFiles(const char* fixture,
                                    bool quickScanFindsDeletedFolders) {
  const std::vector<undel::testing::ManifestItem> items =
      undel::testing::LoadManifest(fixture);
  QSet<QString> moved;  // paths whose place in the tree is not their own
  for (const auto& item : items) {
    if (item.HasNote("orphan") || item.HasNote("record-reused") ||
        (item.isDirectory && item.HasNote("first-char-lost")) ||
        (item.isDirectory && item.deleted && !quickScanFindsDeletedFolders)) {
      moved.insert(QString::fromStdString(item.path));
    }
  }
  QSet<QString> folders;
  for (const auto& item : items) {
    if (!item.deleted || item.isDirectory) continue;
    const QString path = QString::fromStdString(item.path);
    bool inPlace = !moved.contains(path);
    for (const QString& other : moved) {
      if (path.startsWith(other + '/')) inPlace = false;
    }
    if (!inPlace) continue;
    const qsizetype slash = path.lastIndexOf('/');
    folders.insert(slash < 0 ? QString() : path.left(slash));
  }
  return folders;
}

// Makes the master file table of the NTFS image at `path` unreadable: its
// first record loses its "FILE" signature.
void DamageMasterFileTable(const QString& path) {
  QFile image(path);
  QVERIFY(image.open(QIODevice::ReadWrite));
  const QByteArray boot = image.read(512);
  QCOMPARE(boot.size(), 512);
  const auto* bytes = reinterpret_cast<const uint8_t*>(boot.constData());
  const uint64_t bytesPerSector =
      bytes[kBytesPerSectorOffset] | (bytes[kBytesPerSectorOffset + 1] << 8);
  const uint64_t sectorsPerCluster = bytes[kSectorsPerClusterOffset];
  uint64_t mftCluster = 0;
  for (int i = 7; i >= 0; --i) {
    mftCluster = (mftCluster << 8) | bytes[kMftClusterOffset + i];
  }
  const qint64 mftOffset =
      static_cast<qint64>(mftCluster * sectorsPerCluster * bytesPerSector);
  QVERIFY(image.seek(mftOffset));
  QCOMPARE(image.read(4), QByteArray("FILE"));
  QVERIFY(image.seek(mftOffset));
  QCOMPARE(image.write(QByteArray(4, '\0')), qint64{4});
}

bool EngineScanFinished() {
  uint64_t position = 0, end = 0, files = 0, folders = 0;
  int32_t phase = 0;
  uint8_t finished = 0;
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* name = buffer;
  GetProgress(&position, &end, &files, &folders, &name, &phase, &finished);
  return finished != 0;
}

}  // namespace

class ScanFlowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    windows_ = ShowFreshConsole();
    main_ = windows_.frmMain;
    page_ = main_->drivePage();
    const undel::testing::ResultViews views = FindResultViews(main_);
    tree_ = views.tree;
    folderList_ = views.folderList;
    QVERIFY(tree_ && folderList_);
  }
  void cleanup() { DestroyConsole(); }

  void quickScanLandsOnTheResultPage_data() {
    QTest::addColumn<QString>("fixture");
    QTest::newRow("NTFS") << "ntfs";
    QTest::newRow("FAT16") << "fat16";
    QTest::newRow("FAT32") << "fat32";
  }
  void quickScanLandsOnTheResultPage() {
    QFETCH(QString, fixture);
    const QByteArray name = fixture.toLatin1();
    const QString image = FixturePath(name.constData());
    QVERIFY(page_->AddImageRow(image));
    ShowCounter dialogShows(windows_.FrmScanProgress);

    const QStringList texts = ClickAnswering(page_->btnQuickscan(), {kIdYes});
    QCOMPARE(texts, QStringList{Caption("LabQuickscaninfo")});
    QCOMPARE(dialogShows.shows, 1);
    QVERIFY(!windows_.FrmScanProgress->isVisible());
    QCOMPARE(TheConsoleState().scanState, 0);
    QCOMPARE(TheConsoleState().scanRoot, image);
    QCOMPARE(TheConsoleState().scanNtfs, fixture == QLatin1String("ntfs"));
    QCOMPARE(windows_.FrmScanProgress->findChild<QProgressBar*>("XProcessBar1")
                 ->value(),
             100);

    // The result page shows: the drive page is gone from the view.
    QVERIFY(!page_->isVisible());
    QVERIFY(main_->resultPage()->isVisible());
    QCOMPARE(tree_->topLevelItemCount(), 1);
    QCOMPARE(tree_->topLevelItem(0)->text(0), image);
    QCOMPARE(tree_->currentItem(), tree_->topLevelItem(0));
    QSet<QString> paths;
    CollectPaths(tree_->topLevelItem(0), QString(), paths);
    const QSet<QString> expected =
        FoldersOfDeletedFiles(name.constData(), TheConsoleState().scanNtfs);
    QVERIFY(expected.size() >= 3);
    for (const QString& folder : expected) {
      QVERIFY2(paths.contains(folder), qPrintable(folder));
    }
    // The first folder is listed, and Find is open.
    QVERIFY(folderList_->model()->rowCount() > 0);
    QVERIFY(main_->findChild<QPushButton*>("btnSearch")->isEnabled());
    // The keyboard starts in the tree.
    QCOMPARE(main_->focusWidget(), static_cast<QWidget*>(tree_));
    // The dialog said how long the scan ran.
    QVERIFY(windows_.FrmScanProgress->findChild<QLabel*>("LabTime")
                ->text()
                .startsWith(Caption("LabElapsed").arg(QString())));
  }

  // A Quick Scan of a volume formatted since finds nothing deleted: the
  // user is pointed at the Unformatting and Full Scans, and the empty
  // page's tick-all box is not ticked.
  void aQuickScanThatFindsNothingPointsToTheDeeperScans() {
    QVERIFY(page_->AddImageRow(FixturePath("fat16-reformat")));
    const QStringList texts =
        ClickAnswering(page_->btnQuickscan(), {kIdYes, kIdOk});
    QCOMPARE(texts, (QStringList{Caption("LabQuickscaninfo"),
                                 Caption("LabNothingFound")}));
    QVERIFY(main_->resultPage()->isVisible());
    auto* tickAll = main_->findChild<HeaderCheckBox*>("LwVclListCheckbox1");
    QCOMPARE(tickAll->State(), kHeaderUnticked);
  }

  // A ddrescue map beside the image goes with the scan: the deleted photo
  // whose first cluster the rescue never read is graded one cluster lower.
  void aRescueMapBesideTheImageGoesWithTheScan() {
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("disk.img"));
    QVERIFY(QFile::link(FixturePath("fat16"), image));
    QFile boot(image);
    QVERIFY(boot.open(QIODevice::ReadOnly));
    const QByteArray sector = boot.read(512);
    const qint64 imageBytes = boot.size();
    boot.close();
    const auto u16 = [&](int offset) {
      return qint64{static_cast<uint8_t>(sector[offset])} |
             qint64{static_cast<uint8_t>(sector[offset + 1])} << 8;
    };
    const qint64 bytesPerSector = u16(kBytesPerSectorOffset);
    const qint64 clusterBytes =
        bytesPerSector * static_cast<uint8_t>(sector[kSectorsPerClusterOffset]);
    // Reserved sectors, FATs of their size, the fixed root folder.
    const qint64 dataStart =
        (u16(0x0E) + static_cast<uint8_t>(sector[0x10]) * u16(0x16)) *
            bytesPerSector +
        u16(0x11) * 32;
    qint64 firstCluster = 0;
    for (const undel::testing::ManifestItem& item :
         undel::testing::LoadManifest("fat16")) {
      if (item.path == "Pictures/Deleted photo.jpg") {
        firstCluster = std::stoll(item.record);
      }
    }
    QVERIFY(firstCluster >= 2);
    const qint64 bad = dataStart + (firstCluster - 2) * clusterBytes;
    QFile map(folder.filePath(QStringLiteral("disk.map")));
    QVERIFY(map.open(QIODevice::WriteOnly));
    map.write(QStringLiteral("0 + 1\n0 %1 +\n%1 %2 -\n%3 %4 +\n")
                  .arg(bad)
                  .arg(clusterBytes)
                  .arg(bad + clusterBytes)
                  .arg(imageBytes - bad - clusterBytes)
                  .toLatin1());
    map.close();
    QVERIFY(page_->AddImageRow(image));
    QCOMPARE(page_->RescueMapFor(image), map.fileName());

    ClickAnswering(page_->btnQuickscan(), {kIdYes});
    QVERIFY(main_->resultPage()->isVisible());
    ResultNode* photo = nullptr;
    ResultNode* root = nullptr;
    QVERIFY(GetTreeFirst(&root));
    for (ResultNode* node = root; node != nullptr; node = node->nextCreated) {
      char16_t buffer[kUndelTextBuffer] = {};
      char16_t* name = buffer;
      GetDictionaryName(node->entry, &name);
      if (QString::fromUtf16(buffer) == QStringLiteral("Deleted photo.jpg")) {
        photo = node;
      }
    }
    QVERIFY(photo != nullptr);
    uint64_t freeClusters = 0;
    uint64_t totalClusters = 0;
    GetpFileAttr(photo->entry, nullptr, nullptr, &freeClusters, &totalClusters,
                 nullptr);
    QVERIFY(totalClusters > 1);
    QCOMPARE(freeClusters, totalClusters - 1);
  }

  void aPartitionRowScansThePartition_data() {
    QTest::addColumn<QString>("disk");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("volume");  // the fixture copied there
    QTest::newRow("MBR logical NTFS") << "mbr-disk"
                                      << "5"
                                      << "sample";
    QTest::newRow("MBR primary FAT") << "mbr-disk"
                                     << "1"
                                     << "fat16";
    QTest::newRow("GPT FAT") << "gpt-disk"
                             << "2"
                             << "fat12";
  }
  void aPartitionRowScansThePartition() {
    QFETCH(QString, disk);
    QFETCH(QString, number);
    QFETCH(QString, volume);
    const QString image = FixturePath(disk.toLatin1().constData());
    QVERIFY(page_->AddImageRow(image));
    const QString caption = image + QStringLiteral(", partition ") + number;
    DriveList* list = page_->driveList();
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
      if (list->topLevelItem(row)->text(DriveList::kDisk) == caption) {
        list->setCurrentItem(list->topLevelItem(row));
      }
    }
    QCOMPARE(page_->SelectedCaption(), caption);

    const QStringList texts = ClickAnswering(page_->btnQuickscan(), {kIdYes});
    QCOMPARE(texts, QStringList{Caption("LabQuickscaninfo")});
    QCOMPARE(TheConsoleState().scanRoot, caption);
    QCOMPARE(TheConsoleState().scanVolume,
             image + QStringLiteral("/partition-") + number);
    QVERIFY(main_->resultPage()->isVisible());
    QCOMPARE(tree_->topLevelItemCount(), 1);
    QCOMPARE(tree_->topLevelItem(0)->text(0), caption);
    QSet<QString> paths;
    CollectPaths(tree_->topLevelItem(0), QString(), paths);
    const QSet<QString> expected = FoldersOfDeletedFiles(
        volume.toLatin1().constData(), TheConsoleState().scanNtfs);
    QVERIFY(!expected.isEmpty());
    for (const QString& folder : expected) {
      QVERIFY2(paths.contains(folder), qPrintable(folder));
    }
  }

  void stopWhilePausedReturnsToTheDrivePage() {
    QVERIFY(page_->AddImageRow(FixturePath("ntfs")));
    QString pauseCaption;
    QString pausedPhase;
    WhenModalDialogShows([&](QWidget* dialog) {
      auto* pause = dialog->findChild<QPushButton*>("btnP");
      QTest::mouseClick(pause, Qt::LeftButton);
      pauseCaption = pause->text();
      // While paused the phase says so, not "Scanning…".
      pausedPhase = dialog->findChild<QLabel*>("LabLevel")->text();
      // Stop comes while the dialog holds the paused scan.
      QTimer::singleShot(300, dialog, [dialog] {
        QTest::mouseClick(dialog->findChild<QPushButton*>("btnStop"),
                          Qt::LeftButton);
      });
    });
    ClickAnswering(page_->btnQuickscan(), {kIdYes});

    QCOMPARE(pauseCaption, Caption("LabContinue"));
    QCOMPARE(pausedPhase, Caption("LabPaused"));
    QVERIFY(!windows_.FrmScanProgress->isVisible());
    QVERIFY(windows_.FrmScanProgress->EndedByStop());
    QCOMPARE(windows_.FrmScanProgress->findChild<QLabel*>("LabLevel")->text(),
             Caption("LabScanstop"));
    QVERIFY(page_->isVisible());
    QCOMPARE(tree_->topLevelItemCount(), 0);
    QCOMPARE(folderList_->model()->rowCount(), 0);
    QCOMPARE(TheConsoleState().folderRowCount, 0);
    QCOMPARE(TheConsoleState().scanState, 0);
    QVERIFY(!TheConsoleState().scanStopped);
    QVERIFY(EngineScanFinished());
  }

  void noSelectedRowAsksForADrive() {
    QVERIFY(page_->AddImageRow(FixturePath("ntfs")));
    page_->driveList()->clearSelection();
    ShowCounter dialogShows(windows_.FrmScanProgress);
    const QStringList texts = ClickAnswering(page_->btnFullscan(), {kIdOk});
    QCOMPARE(texts, QStringList{Caption("LabSelectdriver")});
    QCOMPARE(dialogShows.shows, 0);
    QCOMPARE(TheConsoleState().scanRequested, 1);
    QVERIFY(page_->isVisible());
  }

  void noAnswerStartsNoScan() {
    QVERIFY(page_->AddImageRow(FixturePath("fat12")));
    ShowCounter dialogShows(windows_.FrmScanProgress);
    const QStringList texts = ClickAnswering(page_->btnUnformat(), {kIdNo});
    QCOMPARE(texts, QStringList{Caption("LabUnformatinfo")});
    QCOMPARE(dialogShows.shows, 0);
    QVERIFY(page_->isVisible());
  }

  void aDriveThatIsNoLongerAVolumeIsRefused() {
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("vanishing.img"));
    QVERIFY(QFile::copy(FixturePath("fat16"), image));
    QVERIFY(page_->AddImageRow(image));
    // The image loses its volume after it was listed.
    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.write(QByteArray(static_cast<int>(file.size()), '\0')) > 0);
    file.close();

    ShowCounter dialogShows(windows_.FrmScanProgress);
    const QStringList texts =
        ClickAnswering(page_->btnQuickscan(), {kIdYes, kIdOk});
    QCOMPARE(texts, (QStringList{Caption("LabQuickscaninfo"),
                                 Caption("LabUnknowtype")}));
    QCOMPARE(dialogShows.shows, 0);
    QCOMPARE(TheConsoleState().scanState, 0);
    QVERIFY(page_->isVisible());
  }

  void aScanThatFailsShowsTheEngineError() {
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("damaged.img"));
    QVERIFY(QFile::copy(FixturePath("ntfs"), image));
    QVERIFY(QFile::setPermissions(image, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(page_->AddImageRow(image));
    // The table is damaged once the scan dialog is up, before the scan
    // reads it (as a failing disk does between listing and scanning).
    WhenModalDialogShows([&](QWidget*) { DamageMasterFileTable(image); });
    const QStringList texts =
        ClickAnswering(page_->btnQuickscan(), {kIdYes, kIdOk});

    const EngineError error = LastEngineError();
    QCOMPARE(error.code, 1024);
    QCOMPARE(texts, (QStringList{Caption("LabQuickscaninfo"), error.text}));
    // The scan ended without Stop: the result page shows its empty tree.
    QVERIFY(!page_->isVisible());
    QCOMPARE(tree_->topLevelItemCount(), 0);
    QVERIFY(!main_->findChild<QPushButton*>("btnSearch")->isEnabled());
  }

  // An image cut short (a rescue that stopped): the scan lists what it
  // could read and says how many sectors it could not.
  void aScanOfAnImageCutShortSaysWhatItCouldNotRead() {
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("cut.img"));
    QVERIFY(QFile::copy(FixturePath("ntfs"), image));
    QFile file(image);
    QVERIFY(file.resize(file.size() / 2));
    QVERIFY(page_->AddImageRow(image));
    const QStringList texts =
        ClickAnswering(page_->btnQuickscan(), {kIdYes, kIdOk});

    uint64_t unreadable = 0;
    QCOMPARE(GetScanDamage(kScanDamageUnreadableSectors, &unreadable), 1);
    QVERIFY(unreadable > 0);
    // File records the scan could not read are said with their count.
    uint64_t records = 0;
    QCOMPARE(GetScanDamage(kScanDamageUnreadableRecords, &records), 1);
    QString said = Caption("LabUnreadableSectors").arg(unreadable);
    if (records > 0) {
      said += "#13#10#13#10" +
              Caption("LabScanDamage").arg(records).arg(0).arg(0).arg(0);
    }
    QCOMPARE(texts,
             (QStringList{Caption("LabQuickscaninfo"), WithLineBreaks(said)}));
    QVERIFY(main_->resultPage()->isVisible());
    QCOMPARE(tree_->topLevelItemCount(), 1);
  }

  void aRefusedStartClosesTheDialogAndSaysSo() {
    const QString image = FixturePath("ntfs");
    QVERIFY(page_->AddImageRow(image));
    // A worker of the NTFS scanner that is still active makes the engine
    // refuse the next start: start one and hold it.
    const std::u16string path = image.toStdU16String();
    bool held = false;
    for (int attempt = 0; attempt < 5 && !held; ++attempt) {
      SetNtfs(1);
      QVERIFY(ProcNtfs(path.c_str(), path.c_str(), 0, 0));
      NtfsPause();
      held = !EngineScanFinished();
      if (!held) QVERIFY(WaitUntil(EngineScanFinished));
    }
    QVERIFY(held);

    ShowCounter dialogShows(windows_.FrmScanProgress);
    const QStringList texts =
        ClickAnswering(page_->btnQuickscan(), {kIdYes, kIdOk});
    QCOMPARE(dialogShows.shows, 1);
    QVERIFY(windows_.FrmScanProgress->StartRefused());
    QVERIFY(!windows_.FrmScanProgress->isVisible());
    QCOMPARE(texts.size(), 2);
    QVERIFY(!texts.at(1).isEmpty());
    QCOMPARE(TheConsoleState().scanState, 0);
    QVERIFY(page_->isVisible());

    // The refusal asked the held worker to stop.
    NtfsContinue();
    QVERIFY(WaitUntil(EngineScanFinished));
  }

  void engineErrorsAreWorded_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("asksForRights");
    QTest::newRow("EACCES") << EACCES << true;
    QTest::newRow("EPERM") << EPERM << true;
    QTest::newRow("EIO") << EIO << false;
    QTest::newRow("no MFT") << 1024 << false;
    QTest::newRow("not FAT") << 2815 << false;
  }
  void engineErrorsAreWorded() {
    QFETCH(int, code);
    QFETCH(bool, asksForRights);
    const EngineError error{code, QStringLiteral("engine text")};
    const QString message = EngineErrorMessage(error);
    QVERIFY(message.endsWith(error.text));
    QCOMPARE(message.startsWith(Caption("LabAdmin")), asksForRights);
  }

  void progressIsTruncatedAndNeverWraps_data() {
    QTest::addColumn<quint64>("position");
    QTest::addColumn<quint64>("end");
    QTest::addColumn<int>("progress");
    QTest::newRow("no end yet") << quint64{5} << quint64{0} << 0;
    QTest::newRow("start") << quint64{0} << quint64{7} << 0;
    QTest::newRow("truncated") << quint64{2} << quint64{3} << 66;
    QTest::newRow("end") << quint64{7} << quint64{7} << 100;
    QTest::newRow("huge volume") << quint64{0xFFFFFFFFFFFFFFFFull / 2}
                                 << quint64{0xFFFFFFFFFFFFFFFFull} << 49;
  }
  void progressIsTruncatedAndNeverWraps() {
    QFETCH(quint64, position);
    QFETCH(quint64, end);
    QFETCH(int, progress);
    QCOMPARE(TFrmScanProgress::ProgressOf(position, end), progress);
  }

 private:
  ConsoleWindows windows_;
  TfrmMain* main_ = nullptr;
  DrivePage* page_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTreeView* folderList_ = nullptr;
};

CONSOLE_TEST_MAIN(ScanFlowTest)
#include "scan_flow_test.moc"
