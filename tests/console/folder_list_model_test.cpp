// The folder list's rows from hand-built result records: the metadata bytes
// read little-endian at their offsets, which children become rows and in
// what order, and what each of the twelve fields and the virtual model say.
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QTest>
#include <QTreeView>
#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "console/controls/HeaderCheckBox.h"
#include "console/controls/StateIconDelegate.h"
#include "console/lists/FolderListFill.h"
#include "console/lists/FolderListModel.h"
#include "console/lists/ItemMetadata.h"
#include "console/skin/Pictures.h"
#include "console/support/ConsoleHelpers.h"
#include "console/support/TextTable.h"
#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"
#include "tests/byte_builder.h"
#include "tests/console/console_harness.h"
#include "tests/hand_tree.h"

using undel::testing::PutU16;
using undel::testing::PutU32;
using undel::testing::PutU64;

namespace {

// Offsets in the $FILE_NAME value.
constexpr size_t kNtfsCreationTime = 8;
constexpr size_t kNtfsModificationTime = 16;
constexpr size_t kNtfsRealSize = 48;
// Length of the test buffer. It covers the highest field written, the eight-byte real size that
// ends at byte 56.
constexpr size_t kNtfsFileNameBytes = 64;

// Offsets in the FAT directory entry.
constexpr size_t kFatCreationTime = 14;
constexpr size_t kFatCreationDate = 16;
constexpr size_t kFatWriteTime = 22;
constexpr size_t kFatWriteDate = 24;
constexpr size_t kFatSize = 28;
// A FAT directory entry is 32 bytes long; the four-byte size at offset 28 fills its last bytes.
constexpr size_t kFatEntryBytes = 32;

// FILETIME counts 100 ns units from 1601-01-01 UTC, giving 10,000,000 units a second and
// 11,644,473,600 seconds between 1601 and the Unix epoch.
constexpr uint64_t kFileTimeUnitsPerSecond = 10'000'000;
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;

// For example, Unix second 0 gives 11,644,473,600 × 10,000,000 = 116,444,736,000,000,000.
uint64_t FileTimeOf(int64_t unixSeconds) {
  return static_cast<uint64_t>(unixSeconds + kSecondsFrom1601To1970) *
         kFileTimeUnitsPerSecond;
}

// Formats in the machine's local time zone, the same zone the list shows, so the NTFS and exFAT
// checks hold in any zone.
QString LocalText(int64_t unixSeconds) {
  return QDateTime::fromSecsSinceEpoch(unixSeconds)
      .toString("yyyy-MM-dd hh:mm:ss");
}

// Puts the years since 1980 in bits 9–15, the month in bits 5–8 and the day in bits 0–4. For
// example, 2021-06-08 gives (41 << 9) | (6 << 5) | 8 = 21192.
uint16_t DosDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
uint16_t DosTime(int hour, int minute, int second) {
  // Seconds are kept in two-second steps, so an odd second is lost. For example, 20:17:20 gives
  // (20 << 11) | (17 << 5) | 10 = 41514.
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// FAT records linked the way the engine links them.
class FatHandTree {
 public:
  // A node with a directory entry that says `size` bytes, written at
  // 2021-06-08 20:17:20, and one run of `clusters` clusters from
  // `firstCluster` of which `freeClusters` are still free.
  ResultNode* Node(std::u16string name, bool isDirectory, bool deleted,
                   ResultNode* parent, uint32_t size = 0,
                   uint64_t firstCluster = 0, uint64_t clusters = 0,
                   uint64_t freeClusters = 0, bool listed = true) {
    // Growing a deque at its end never moves its earlier elements. That keeps the pointers stored
    // into each entry (name units, extent, item) valid while more nodes are added.
    names_.push_back(std::move(name));
    FatEntry& entry = entries_.emplace_back();
    entry.isGenuine = 1;
    entry.longName.units = names_.back().c_str();
    entry.longName.length = static_cast<uint32_t>(names_.back().size());
    // Every node gets the same dates, which is why the deleted file and the deleted folder both
    // show 2021-06-07 15:22:48 and 2021-06-08 20:17:20.
    std::vector<uint8_t> dirEntry(kFatEntryBytes, 0);
    PutU16(dirEntry, kFatWriteDate, DosDate(2021, 6, 8));
    PutU16(dirEntry, kFatWriteTime, DosTime(20, 17, 20));
    PutU16(dirEntry, kFatCreationDate, DosDate(2021, 6, 7));
    PutU16(dirEntry, kFatCreationTime, DosTime(15, 22, 48));
    PutU32(dirEntry, kFatSize, size);
    std::memcpy(entry.dirEntry, dirEntry.data(), kFatEntryBytes);
    // A node made with zero clusters, like the root, has no extent at all.
    if (clusters != 0) {
      Extent& extent = extents_.emplace_back();
      extent.startCluster = firstCluster;
      extent.clusterCount = clusters;
      ExtentItem& item = items_.emplace_back();
      // With one run, the first and last items are the same item. totalClusters and freeClusters
      // are the numbers the quality field is checked against in the row test.
      item.ordinal = 1;
      item.extent = &extent;
      entry.extents.extentCount = 1;
      entry.extents.firstExtent = &item;
      entry.extents.lastExtent = &item;
      entry.extents.lastAdded = &extent;
      entry.extents.totalClusters = clusters;
      entry.extents.freeClusters = freeClusters;
    }
    return undel::testing::AddHandNode(nodes_, &entry, isDirectory, deleted,
                                       listed, parent);
  }

 private:
  // These deques own every record the returned nodes point into. The nodes are only usable while
  // the FatHandTree is alive, so each test keeps its tree alive while the model reads the list.
  std::deque<std::u16string> names_;
  std::deque<FatEntry> entries_;
  std::deque<Extent> extents_;
  std::deque<ExtentItem> items_;
  std::deque<ResultNode> nodes_;
};

}  // namespace

class FolderListModelTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    resource_ = new TfrmResource();
    info_ = new TFrmInfo();
    // One list handle is made once and shared by every test that fills it.
    list_ = AddList();
  }
  void cleanupTestCase() {
    delete info_;
    delete resource_;
  }

  void NtfsFileNameFields() {
    const int64_t created = 1647276030;   // 2022-03-14 16:40:30 UTC
    const int64_t modified = 1647355502;  // a day later
    // The 0xEE filler in the fields that are not written shows the reader takes only the three
    // fields at their offsets.
    std::vector<uint8_t> bytes(kNtfsFileNameBytes, 0xEE);
    PutU64(bytes, kNtfsCreationTime, FileTimeOf(created));
    PutU64(bytes, kNtfsModificationTime, FileTimeOf(modified));
    // A size above 4 GiB shows that all eight bytes are read, not only the low 32 bits.
    PutU64(bytes, kNtfsRealSize, 0x0000000123456789ull);  // above 4 GiB
    // The second argument picks the NTFS $FILE_NAME layout here; FatDirectoryEntryFields passes
    // false for the FAT layout.
    const ItemMetadata metadata = ReadItemMetadata(bytes.data(), true);
    QCOMPARE(metadata.created, LocalText(created));
    QCOMPARE(metadata.modified, LocalText(modified));
    QCOMPARE(metadata.size, uint64_t{0x0000000123456789ull});
  }

  // An exFAT entry's times are UTC already (the engine applied the entry's
  // offset); they are shown in local time, the size in all 64 bits.
  void ExfatEntryFields() {
    const int64_t created = 1647276030;
    const int64_t modified = 1647355502;
    ExfatEntry entry{};
    entry.isGenuine = 1;
    entry.creationTime = FileTimeOf(created);
    entry.modificationTime = FileTimeOf(modified);
    entry.dataLength = 0x0000000123456789ull;  // above 4 GiB
    entry.setChecksumMatches = 1;
    const ItemMetadata metadata = ReadExfatMetadata(&entry);
    QCOMPARE(metadata.created, LocalText(created));
    QCOMPARE(metadata.modified, LocalText(modified));
    QCOMPARE(metadata.size, uint64_t{0x0000000123456789ull});
    // The set counts as broken exactly when setChecksumMatches is zero.
    QVERIFY(!IsBrokenExfatSet(&entry));
    entry.setChecksumMatches = 0;
    QVERIFY(IsBrokenExfatSet(&entry));
  }

  void FatDirectoryEntryFields_data() {
    QTest::addColumn<uint16_t>("createDate");
    QTest::addColumn<uint16_t>("createTime");
    QTest::addColumn<uint16_t>("writeDate");
    QTest::addColumn<uint16_t>("writeTime");
    QTest::addColumn<uint32_t>("size");
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("modified");
    // FAT times are shown as written, with no zone change. 2107 is the last year the seven-bit
    // year field holds (1980 + 127), and 23:59:58 is the largest even time. A size above 2 GiB
    // shows the 32 bits are read as unsigned.
    QTest::newRow("both dates, size above 2 GiB")
        << DosDate(2021, 6, 7) << DosTime(15, 22, 48) << DosDate(2107, 12, 31)
        << DosTime(23, 59, 58) << uint32_t{0xFEDCBA98} << "2021-06-07 15:22:48"
        << "2107-12-31 23:59:58";
    // Month 13 makes the creation date invalid, so it shows 1601-01-01 00:00:00, the FILETIME zero
    // point, whatever the time field holds. The leap day 2000-02-29 is accepted.
    QTest::newRow("month 13 is no date")
        << static_cast<uint16_t>(DosDate(2021, 1, 1) | (13 << 5))
        << DosTime(1, 2, 4) << DosDate(2000, 2, 29) << DosTime(0, 0, 0)
        << uint32_t{1} << "1601-01-01 00:00:00"
        << "2000-02-29 00:00:00";
  }
  void FatDirectoryEntryFields() {
    QFETCH(uint16_t, createDate);
    QFETCH(uint16_t, createTime);
    QFETCH(uint16_t, writeDate);
    QFETCH(uint16_t, writeTime);
    QFETCH(uint32_t, size);
    QFETCH(QString, created);
    QFETCH(QString, modified);
    std::vector<uint8_t> bytes(kFatEntryBytes, 0);
    PutU16(bytes, kFatCreationDate, createDate);
    PutU16(bytes, kFatCreationTime, createTime);
    PutU16(bytes, kFatWriteDate, writeDate);
    PutU16(bytes, kFatWriteTime, writeTime);
    PutU32(bytes, kFatSize, size);
    const ItemMetadata metadata = ReadItemMetadata(bytes.data(), false);
    QCOMPARE(metadata.created, created);
    QCOMPARE(metadata.modified, modified);
    QCOMPARE(metadata.size, uint64_t{size});
  }

  void RowsAreShownChildrenFoldersFirst_data() {
    QTest::addColumn<bool>("onlyDeleted");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("deleted only") << true << QStringList{"Old", "gone.txt"};
    QTest::newRow("everything")
        << false << QStringList{"Old", "Live", "gone.txt", "kept.txt"};
  }
  void RowsAreShownChildrenFoldersFirst() {
    QFETCH(bool, onlyDeleted);
    QFETCH(QStringList, names);
    SetNtfs(0);  // the hand-made entries are FAT entries
    FatHandTree tree;
    // The root holds a deleted file, a deleted folder with a file inside, a live file, a live
    // folder with a file inside, and a deleted file marked not listed. Only direct, listed
    // children become rows, folders before files, so letter.txt, photo.jpg and dropped.txt never
    // appear.
    ResultNode* root = tree.Node(u"ROOT", true, false, nullptr);
    tree.Node(u"gone.txt", false, true, root, 3000, 9, 2, 1);
    ResultNode* old = tree.Node(u"Old", true, true, root, 0, 202, 1, 1);
    tree.Node(u"letter.txt", false, true, old, 1200, 203, 1, 1);
    tree.Node(u"kept.txt", false, false, root, 5, 12, 1, 1);
    ResultNode* live = tree.Node(u"Live", true, false, root, 0, 20, 1, 1);
    tree.Node(u"photo.jpg", false, false, live, 40000, 21, 10, 10);
    tree.Node(u"dropped.txt", false, true, root, 1, 30, 1, 1, false);

    // Returns the number of rows written. With onlyDeleted set, kept.txt and Live are left out,
    // which leaves two rows instead of four.
    const int rows = FillFolderList(list_, root, onlyDeleted, false);
    QCOMPARE(rows, static_cast<int>(names.size()));
    FolderListModel model;
    model.SetList(list_);
    // The model gets the row count only through EndFill, so it shows nothing filled until that
    // call.
    model.BeginFill();
    model.EndFill(rows);
    QCOMPARE(model.rowCount(), rows);
    for (int row = 0; row < rows; ++row) {
      QCOMPARE(model.index(row, FolderListModel::kColumnName).data().toString(),
               names[row]);
    }

    // Every field of the deleted file and the deleted folder.
    const int file = static_cast<int>(names.indexOf("gone.txt"));
    QCOMPARE(model.TextField(file, kFieldSizeText), FormatSize(3000, false));
    QCOMPARE(model.TextField(file, kFieldCreated),
             QString("2021-06-07 15:22:48"));
    QCOMPARE(model.TextField(file, kFieldModified),
             QString("2021-06-08 20:17:20"));
    QCOMPARE(model.IntegerField(file, kFieldQuality), int64_t{2});  // 1 of 2
    QCOMPARE(model.IntegerField(file, kFieldFirstCluster), int64_t{9});
    QCOMPARE(model.IntegerField(file, kFieldSize), int64_t{3000});
    // The icon numbers expected in this test are 0 for the deleted file, 4 for the deleted folder,
    // 1 for the live file and 5 for the live folder.
    QCOMPARE(model.IntegerField(file, kFieldIcon), int64_t{0});
    QCOMPARE(model.IntegerField(file, kFieldState), int64_t{kUnticked});
    QCOMPARE(model.IntegerField(file, kFieldKind), kRowFile);
    QCOMPARE(model.IntegerField(file, kFieldDeleted), kRowDeleted);
    QCOMPARE(model.index(file, FolderListModel::kColumnState).data().toString(),
             Caption("LabPool"));
    // Only the deleted file is drawn in (238, 0, 0). The deleted folder below uses the same (51,
    // 51, 51) as live rows.
    QCOMPARE(model.index(file, 0).data(Qt::ForegroundRole).value<QColor>(),
             QColor(238, 0, 0));

    const int folder = static_cast<int>(names.indexOf("Old"));
    QCOMPARE(model.NodeAt(folder), old);
    // A folder has no size: the text is the LabNa caption and both size and quality are 0, even
    // though its one cluster is free.
    QCOMPARE(model.TextField(folder, kFieldSizeText), Caption("LabNa"));
    QCOMPARE(model.IntegerField(folder, kFieldSize), int64_t{0});
    QCOMPARE(model.IntegerField(folder, kFieldQuality), int64_t{0});
    QCOMPARE(model.IntegerField(folder, kFieldFirstCluster), int64_t{202});
    QCOMPARE(model.IntegerField(folder, kFieldIcon), int64_t{4});
    QCOMPARE(model.IntegerField(folder, kFieldKind), kRowFolder);
    QCOMPARE(model.index(folder, 0).data(Qt::ForegroundRole).value<QColor>(),
             QColor(51, 51, 51));
    // The first-cluster column gives text, not a number.
    QCOMPARE(model.index(folder, FolderListModel::kColumnFirstCluster).data(),
             QVariant(QString("202")));

    if (onlyDeleted) return;
    // Live items cannot be ticked and are not drawn red.
    const int kept = static_cast<int>(names.indexOf("kept.txt"));
    // Live rows give 4 in the state icon role, while the deleted file's state is kUnticked.
    QCOMPARE(model.index(kept, 0).data(kStateIconRole).toInt(), 4);
    QCOMPARE(model.IntegerField(kept, kFieldIcon), int64_t{1});
    QCOMPARE(model.index(kept, 0).data(Qt::ForegroundRole).value<QColor>(),
             QColor(51, 51, 51));
    const int liveFolder = static_cast<int>(names.indexOf("Live"));
    QCOMPARE(model.index(liveFolder, 0).data(kStateIconRole).toInt(), 4);
    QCOMPARE(model.IntegerField(liveFolder, kFieldIcon), int64_t{5});
  }

  void RowsFollowTheListAfterAChange() {
    SetNtfs(0);
    FatHandTree tree;
    ResultNode* root = tree.Node(u"ROOT", true, false, nullptr);
    tree.Node(u"b.txt", false, true, root, 200, 3, 1, 1);
    tree.Node(u"a.txt", false, true, root, 100, 4, 1, 1);
    FolderListModel model;
    model.SetList(list_);
    model.BeginFill();
    // Only the two deleted files become rows, with b.txt, made first, in row 0.
    model.EndFill(FillFolderList(list_, root, true, false));
    QCOMPARE(model.index(0, 0).data().toString(), QString("b.txt"));
    QCOMPARE(model.index(0, 0).data(kStateIconRole).toInt(),
             static_cast<int>(kUnticked));

    // A tick written into the list shows once the row is said to change.
    const int64_t ticked = kTicked;
    // The tick is written straight into the list at row 0. The model shows it only after
    // RowChanged(0).
    QVERIFY(SetSortValue(&ticked, 0, kFieldState, list_));
    model.RowChanged(0);
    QCOMPARE(model.index(0, 0).data(kStateIconRole).toInt(),
             static_cast<int>(kTicked));

    // After a sort the rows are read in the new order.
    QVERIFY(Sort(u"10|1,11|2,6|1", 3, list_));
    model.AllRowsChanged();
    QCOMPARE(model.index(0, 0).data().toString(), QString("a.txt"));
    QCOMPARE(model.index(1, 0).data(kStateIconRole).toInt(),
             static_cast<int>(kTicked));
  }

  // The box is drawn in the first section in its state, beside the caption.
  void HeaderDrawsTheBoxInItsState() {
    FolderListModel model;
    model.SetCaptions({"File Name", "Size", "Date Created", "Date Modified",
                       "State", "First Cluster"});
    QTreeView view;
    // The view becomes the header's parent and deletes it.
    auto* header = new HeaderCheckBox(&view);
    view.setHeader(header);
    view.setModel(&model);
    view.resize(500, 200);
    view.show();
    // Waiting until the window is exposed lets grab capture drawn pixels.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    header->SetCheckEnabled(true);
    const QRect box = header->CheckBoxRect();
    QVERIFY(!box.isEmpty());
    // Each picture sets a state, then grabs only the box rectangle. The three pictures must differ
    // pairwise.
    const auto boxPicture = [&](int state) {
      header->SetState(state);
      return header->grab().toImage().copy(box);
    };
    const QImage ticked = boxPicture(HeaderCheckBox::kTicked);
    const QImage partly = boxPicture(HeaderCheckBox::kPartlyTicked);
    const QImage unticked = boxPicture(HeaderCheckBox::kUnticked);
    QVERIFY(ticked != unticked);
    QVERIFY(partly != unticked);
    QVERIFY(partly != ticked);
    // The caption right of the box is drawn too: that part of the section
    // is not all one colour.
    const QImage caption = header->grab().toImage().copy(
        QRect(box.right() + 4, 0, header->sectionSize(0) - box.right() - 8,
              header->height()));
    bool varied = false;
    for (int y = 0; y < caption.height() && !varied; ++y) {
      for (int x = 0; x < caption.width() && !varied; ++x) {
        varied = caption.pixel(x, y) != caption.pixel(0, 0);
      }
    }
    QVERIFY(varied);
  }

 private:
  TfrmResource* resource_ = nullptr;
  TFrmInfo* info_ = nullptr;
  // The handle returned by AddList in initTestCase.
  uint32_t list_ = 0;
};

CONSOLE_TEST_MAIN(FolderListModelTest)
#include "folder_list_model_test.moc"
