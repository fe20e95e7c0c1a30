// The drive page: image rows, "Refresh Disk List", the description that
// follows the pointer over the scan buttons, and captions cut to their
// column.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "console/lists/DriveList.h"
#include "console/pages/DrivePage.h"
#include "console/support/ConsoleHelpers.h"
#include "console/support/TextTable.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "interfaces/undelcore.h"
#include "tests/console/console_harness.h"

using undel::testing::FixturePath;
using undel::testing::MessageBoxAnswerer;
using undel::testing::ShowFreshConsole;
using undel::testing::WaitUntil;

namespace {

// Whether a word-wrapped label shows its whole text in its height.
bool TextFits(const QLabel* label) {
  // The text is laid out word-wrapped at the label's width in a rectangle 10000 pixels tall, so
  // its height is not cut by the rectangle; it fits when that height is at most the label's own.
  const QRect needed =
      QFontMetrics(label->font())
          .boundingRect(QRect(0, 0, label->width(), 10000),
                        Qt::TextWordWrap | Qt::AlignLeft, label->text());
  return needed.height() <= label->height();
}

// Returns the first top-level row whose disk column equals caption exactly, or -1; a disk image
// split into partitions has rows only under its partition captions.
int RowOf(const DriveList* list, const QString& caption) {
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    if (list->topLevelItem(row)->text(DriveList::kDisk) == caption) return row;
  }
  return -1;
}

}  // namespace

class DrivePageTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test gets a console of its own, and cleanup destroys it, so rows added in one test are
  // gone in the next.
  void init() {
    windows_ = ShowFreshConsole();
    page_ = windows_.frmMain->drivePage();
    list_ = page_->driveList();
  }
  void cleanup() { DestroyConsole(); }

  void anImageBecomesASelectedRow() {
    const QString image = FixturePath("ntfs");
    QVERIFY(page_->AddImageRow(image));
    const int row = RowOf(list_, image);
    QVERIFY(row >= 0);
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    // An unmounted image's capacity is its size, with the kilobyte minimum.
    QCOMPARE(item->text(DriveList::kCapacity),
             FormatSize(static_cast<uint64_t>(QFileInfo(image).size()), true));
    // Beyond matching FormatSize, the units are pinned: the capacity reads in MB and the free
    // column does not fall back to plain bytes.
    QVERIFY(item->text(DriveList::kCapacity).endsWith(QStringLiteral(" MB")));
    QVERIFY(!item->text(DriveList::kFree).endsWith(QStringLiteral("bytes")));
    QCOMPARE(item->text(DriveList::kFormat), QStringLiteral("NTFS"));
    QCOMPARE(page_->SelectedCaption(), image);
  }

  // Ctrl+O opens the image dialog; the next one starts in the folder the
  // last image came from.
  void ctrlOOpensAnImageAndTheFolderIsRemembered() {
    // Copying into a new temporary folder gives a folder that differs from the fixtures', so the
    // remembered start folder can be told apart.
    QTemporaryDir folder;
    const QString image = folder.filePath("card.img");
    QVERIFY(QFile::copy(FixturePath("fat16"), image));
    QWidget* main = windows_.frmMain;
    main->activateWindow();
    // keyClick goes to the focused window, so the main window must be active before Ctrl+O.
    QVERIFY(QTest::qWaitForWindowActive(main));
    // The hook is set before the key click, because the file dialog blocks inside the click and
    // only the hook's timer can act within it.
    undel::testing::WhenModalDialogShows([&image](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      QVERIFY(files != nullptr);
      files->selectFile(image);
      static_cast<QDialog*>(files)->accept();
    });
    QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
    // The row is added after the dialog's loop returns, so it is awaited.
    QVERIFY(WaitUntil([&] { return RowOf(list_, image) >= 0; }));
    QCOMPARE(page_->SelectedCaption(), image);

    QString startFolder;
    undel::testing::WhenModalDialogShows([&startFolder](QWidget* dialog) {
      startFolder = static_cast<QFileDialog*>(dialog)->directory().path();
      // Rejecting after reading the start folder opens nothing, so the list is left as it was.
      static_cast<QDialog*>(dialog)->reject();
    });
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(WaitUntil([&startFolder] { return !startFolder.isEmpty(); }));
    // Both sides go through canonicalPath, so a symbolic link in the temporary path does not make
    // one folder look like two.
    QCOMPARE(QDir(startFolder).canonicalPath(),
             QDir(folder.path()).canonicalPath());
  }

  // The notice on rights shows exactly when the engine can read no block
  // device (drive_page_rights_test shows it as a normal user).
  void theRightsNoticeFollowsTheEngine() {
    // Comparing with CheckAdmin() lets the same test pass for root and for a normal user.
    QCOMPARE(!page_->rightsNotice()->isHidden(), CheckAdmin() == 0);
  }

  void theSameImageTwiceKeepsOneRow() {
    const QString image = FixturePath("fat16");
    QVERIFY(page_->AddImageRow(image));
    const int rows = list_->topLevelItemCount();
    // A second add of the same image still reports success and adds no row.
    QVERIFY(page_->AddImageRow(image));
    QCOMPARE(list_->topLevelItemCount(), rows);
    QCOMPARE(list_->topLevelItem(RowOf(list_, image))->text(DriveList::kFormat),
             QStringLiteral("FAT"));
  }

  void refreshKeepsImagesAndSelectsTheFirstRow() {
    const QString ntfs = FixturePath("ntfs");
    const QString fat = FixturePath("fat32");
    QVERIFY(page_->AddImageRow(ntfs));
    QVERIFY(page_->AddImageRow(fat));
    // The latest image added is the selected one before the refresh.
    QCOMPARE(page_->SelectedCaption(), fat);
    // LwvclUrllabel1 is the refresh link the test clicks.
    QTest::mouseClick(page_->findChild<QLabel*>("LwvclUrllabel1"),
                      Qt::LeftButton);
    const int ntfsRow = RowOf(list_, ntfs);
    const int fatRow = RowOf(list_, fat);
    QVERIFY(ntfsRow >= 0);
    QVERIFY(fatRow > ntfsRow);
    // Image rows follow the drives and keep their order of adding: the NTFS image before the FAT32
    // one, and that one last.
    QCOMPARE(fatRow, list_->topLevelItemCount() - 1);
    // Whatever was selected before, the first row is selected again.
    QCOMPARE(list_->selectedItems().size(), 1);
    QCOMPARE(list_->selectedItems().front(), list_->topLevelItem(0));
    QCOMPARE(list_->currentItem(), list_->topLevelItem(0));
  }

  void aDiskImageAddsOneRowPerPartition_data() {
    QTest::addColumn<QString>("disk");
    // Example: "5:NTFS:8388608" expects a row captioned "<image>, partition 5" with format NTFS, a
    // capacity of FormatSize(8388608) and the volume path "<image>/partition-5".
    QTest::addColumn<QStringList>("rows");  // number:format:bytes
    QTest::newRow("MBR") << "mbr-disk"
                         << QStringList{"1:FAT:16777216", "5:NTFS:8388608"};
    QTest::newRow("GPT") << "gpt-disk"
                         << QStringList{"1:NTFS:8388608", "2:FAT:1474560"};
  }
  void aDiskImageAddsOneRowPerPartition() {
    QFETCH(QString, disk);
    QFETCH(QStringList, rows);
    const QString image = FixturePath(disk.toLatin1().constData());
    const int before = list_->topLevelItemCount();
    QVERIFY(page_->AddImageRow(image));
    // One row per listed partition is added and none for the disk itself.
    QCOMPARE(list_->topLevelItemCount(), before + rows.size());
    // The whole disk is no row of its own.
    QCOMPARE(RowOf(list_, image), -1);
    for (const QString& expected : rows) {
      const QStringList parts = expected.split(':');
      const QString caption = image + QStringLiteral(", partition ") + parts[0];
      const int row = RowOf(list_, caption);
      QVERIFY2(row >= before, qPrintable(caption));
      const QTreeWidgetItem* item = list_->topLevelItem(row);
      QCOMPARE(item->text(DriveList::kFormat), parts[1]);
      QCOMPARE(item->text(DriveList::kCapacity),
               FormatSize(parts[2].toULongLong(), true));
      QCOMPARE(list_->VolumePathOf(row),
               image + QStringLiteral("/partition-") + parts[0]);
    }
    // The first partition is selected; opening the disk again keeps its
    // rows and selects its first one.
    const QString first =
        image + QStringLiteral(", partition ") + rows.front().split(':')[0];
    QCOMPARE(page_->SelectedCaption(), first);
    // Moving the selection to row 0 first shows that a second add reselects the disk's first
    // partition rather than leaving the selection alone.
    list_->setCurrentItem(list_->topLevelItem(0));
    QVERIFY(page_->AddImageRow(image));
    QCOMPARE(list_->topLevelItemCount(), before + rows.size());
    QCOMPARE(page_->SelectedCaption(), first);
    // A refresh keeps them.
    QTest::mouseClick(page_->findChild<QLabel*>("LwvclUrllabel1"),
                      Qt::LeftButton);
    QVERIFY(RowOf(list_, first) >= 0);
  }

  void aFileWithoutAVolumeIsRefused() {
    QTemporaryDir folder;
    const QString zeros = folder.filePath(QStringLiteral("zeros.img"));
    QFile file(zeros);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // resize on an empty file fills it with zeros, giving 1 << 20 = 1048576 bytes with no volume
    // in them.
    QVERIFY(file.resize(1 << 20));
    file.close();
    const int rows = list_->topLevelItemCount();
    // The answerer must exist before AddImageRow, since the refusal box is modal and AddImageRow
    // returns only once it is closed.
    MessageBoxAnswerer answerer({kIdOk});
    QVERIFY(!page_->AddImageRow(zeros));
    QCOMPARE(answerer.Texts().size(), 1);
    QVERIFY(answerer.Texts().front().startsWith(Caption("LabUnknowtype")));
    QVERIFY(answerer.Texts().front().contains(zeros));
    // A refused file leaves the row count as it was.
    QCOMPARE(list_->topLevelItemCount(), rows);
  }

  void aRescueMapBesideTheImageIsUsed() {
    // "disk.img" with "disk.map" beside it, as ddrescue users name them.
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("disk.img"));
    // A symbolic link gives the fixture the name disk.img, with disk.map beside it, without
    // copying the image.
    QVERIFY(QFile::link(FixturePath("fat16"), image));
    const QString map = folder.filePath(QStringLiteral("disk.map"));
    QFile mapFile(map);
    QVERIFY(mapFile.open(QIODevice::WriteOnly));
    // arg(size, 0, 16) writes the image size in hex after the "0x" of the text, so the single
    // block runs from 0 over the whole image and is marked "+".
    mapFile.write(QStringLiteral("# Mapfile\n0 + 1\n0 0x%1 +\n")
                      .arg(QFileInfo(image).size(), 0, 16)
                      .toLatin1());
    mapFile.close();
    QVERIFY(page_->AddImageRow(image));
    QCOMPARE(page_->RescueMapFor(image), map);
    auto* link = page_->findChild<QLabel*>("lnkOpenMap");
    QVERIFY(link);
    QCOMPARE(link->text(), QStringLiteral("Rescue map: disk.map"));
    // Another row has no map.
    QVERIFY(page_->AddImageRow(FixturePath("ntfs")));
    // Selecting a row without a map puts the link back to its plain text.
    QCOMPARE(link->text(), QStringLiteral("Open Rescue Map…"));
  }

  void aRescueMapThatDoesNotParseIsNamedAndLeftUnused() {
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("disk.img"));
    QVERIFY(QFile::link(FixturePath("fat16"), image));
    // The map is named after the whole image file with ".log" added.
    QFile mapFile(folder.filePath(QStringLiteral("disk.img.log")));
    QVERIFY(mapFile.open(QIODevice::WriteOnly));
    // Its only block starts at 0x200, which the expected message below refuses.
    mapFile.write("# Mapfile\n0 + 1\n0x200 0x200 +\n");
    mapFile.close();
    MessageBoxAnswerer answerer({kIdOk});
    // The image is still added; only the map is dropped, after one box that names the file, the
    // line and the reason.
    QVERIFY(page_->AddImageRow(image));
    QCOMPARE(answerer.Texts().size(), 1);
    QCOMPARE(answerer.Texts().front(),
             QStringLiteral("disk.img.log: line 3: first block starts at "
                            "0x200, not at 0"));
    QVERIFY(page_->RescueMapFor(image).isEmpty());
    QCOMPARE(page_->findChild<QLabel*>("lnkOpenMap")->text(),
             QStringLiteral("Open Rescue Map…"));
  }

  void descriptionFollowsThePointer_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("hoverState");
    QTest::addColumn<QString>("text");
    // hoverState counts the scan buttons from 1; Label2 to Label4 are labels on the main window
    // whose texts the description must copy.
    QTest::newRow("Quick Scan") << "btnQuickscan" << 1 << "Label2";
    QTest::newRow("Full Scan") << "btnFullscan" << 2 << "Label3";
    QTest::newRow("Unformatting Scan") << "btnUnformat" << 3 << "Label4";
  }
  void descriptionFollowsThePointer() {
    QFETCH(QString, button);
    QFETCH(int, hoverState);
    QFETCH(QString, text);
    TfrmMain* main = windows_.frmMain;
    auto* scanButton = page_->findChild<QPushButton*>(button);
    auto* title = page_->findChild<QLabel*>("LabTitle");
    auto* info = page_->findChild<QLabel*>("LabInfo");
    QVERIFY(scanButton && title && info);
    // Nothing is hovered before the pointer moves.
    QCOMPARE(page_->hoverState(), 0);

    QTest::mouseMove(scanButton, scanButton->rect().center());
    // The hover state changes on a pointer event, so it is awaited rather than read at once.
    QVERIFY(WaitUntil([&] { return page_->hoverState() == hoverState; }));
    QCOMPARE(title->text(), scanButton->text());
    QCOMPARE(info->text(), main->findChild<QLabel*>(text)->text());
    QVERIFY(!info->text().isEmpty());
    // The whole description fits the header, in English and in German.
    QVERIFY(TextFits(info));
    QVERIFY(g_AidmateDLL_LoadLanguage(":/translations/de.lng"));
    // Processing events lets the language change reach the widgets before the pointer moves.
    QCoreApplication::processEvents();
    // The pointer leaves first, so that coming back sets the description afresh in German.
    QTest::mouseMove(list_->viewport(), QPoint(5, 5));
    QVERIFY(WaitUntil([&] { return page_->hoverState() == 0; }));
    QTest::mouseMove(scanButton, scanButton->rect().center());
    QVERIFY(WaitUntil([&] { return page_->hoverState() == hoverState; }));
    QCOMPARE(info->text(), main->findChild<QLabel*>(text)->text());
    QVERIFY(TextFits(info));
    QVERIFY(g_AidmateDLL_LoadLanguage(":/translations/en.lng"));
    QCoreApplication::processEvents();

    // With nothing hovered the title goes back to btnFunc1's text and the description to the
    // LabDescript caption.
    QTest::mouseMove(list_->viewport(), QPoint(5, 5));
    QVERIFY(WaitUntil([&] { return page_->hoverState() == 0; }));
    QCOMPARE(title->text(), main->findChild<QPushButton*>("btnFunc1")->text());
    QCOMPARE(info->text(), Caption("LabDescript"));
  }

  // After a change to German the links are as wide as their new texts and
  // stay inside the page.
  void linksFitTheirTextsInEveryLanguage() {
    // German goes first and English last, so the console ends in English.
    for (const char* language :
         {":/translations/de.lng", ":/translations/en.lng"}) {
      QVERIFY(g_AidmateDLL_LoadLanguage(language));
      QCoreApplication::processEvents();
      // The rescue-map link speaks the language too.
      QCOMPARE(page_->findChild<QLabel*>("lnkOpenMap")->text(),
               Caption("LabOpenMap"));
      for (const char* name :
           {"LwvclUrllabel1", "lnkOpenImage", "lnkOpenMap"}) {
        auto* link = page_->findChild<QLabel*>(name);
        // A link is at least as wide as its size hint and ends inside the page.
        QVERIFY2(link->width() >= link->sizeHint().width(), name);
        QVERIFY2(link->geometry().right() < page_->width(), name);
      }
    }
  }

  void aCaptionTooWideForItsColumnIsCut() {
    // A long caption: the fixture under a long name.
    QTemporaryDir folder;
    const QString longName = folder.filePath(QStringLiteral(
        "a-disk-image-with-a-name-far-wider-than-its-column.img"));
    QVERIFY(QFile::link(FixturePath("ntfs"), longName));
    QVERIFY(page_->AddImageRow(longName));
    const int row = RowOf(list_, longName);
    QVERIFY(row >= 0);
    const QFontMetrics metrics = list_->viewport()->fontMetrics();

    // Two widths check that the cut follows the column width.
    for (const int columnWidth : {130, 260}) {
      list_->setColumnWidth(DriveList::kDisk, columnWidth);
      // room is the column less the small icon and 4 pixels; at 130 pixels that is 126 less
      // kSmallIconWidth, and TextWidth must report the same.
      const int room = columnWidth - DriveList::kSmallIconWidth - 4;
      QCOMPARE(list_->TextWidth(DriveList::kDisk), room);
      const QString shown = list_->DisplayedText(row, DriveList::kDisk);
      QVERIFY(shown.endsWith(QStringLiteral("...")));
      const QString prefix = shown.chopped(3);
      QVERIFY(longName.startsWith(prefix));
      QVERIFY(metrics.horizontalAdvance(shown) <= room);
      // The longest prefix that fits: one more character would not.
      QVERIFY(metrics.horizontalAdvance(longName.left(prefix.size() + 1) +
                                        QStringLiteral("...")) > room);
    }
    // A text that fits is shown whole.
    QCOMPARE(list_->DisplayedText(row, DriveList::kFormat),
             QStringLiteral("NTFS"));
    // The list draws without complaint with the cut caption in view.
    QVERIFY(!list_->grab().isNull());
  }

 private:
  // Refilled by init for each test; the pointers belong to the console that cleanup destroys.
  ConsoleWindows windows_;
  DrivePage* page_ = nullptr;
  DriveList* list_ = nullptr;
};

CONSOLE_TEST_MAIN(DrivePageTest)
#include "drive_page_test.moc"
