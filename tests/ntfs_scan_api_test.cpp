// The NTFS quick scan through the engine's exports, checked against the
// manifests of fixture images made by mkntfs and ntfs-3g.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

#include "tests/api_scan_support.h"
#include "tests/byte_builder.h"
#include "tests/fixtures.h"
#include "tests/ntfs_record_builder.h"
#include "tests/scan_results.h"
#include "tests/sha256.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kClusterBytes = 4096;

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NoteValue(const ManifestItem& item, const std::string& tag) {
  const size_t at = item.notes.find(tag + "=");
  if (at == std::string::npos) return "";
  const size_t end = item.notes.find(',', at);
  return item.notes.substr(
      at + tag.size() + 1,
      end == std::string::npos ? std::string::npos : end - at - tag.size() - 1);
}

// Where the scan shows a manifest item: below its folder, or, when it or a
// folder above it lost its parent (the parent's record now holds another
// file), below "$Unknow Folder/Dir<parent record>".
std::string ExpectedPath(const ManifestItem& item,
                         const std::map<std::string, ManifestItem>& byPath) {
  for (std::string at = item.path; !at.empty(); at = ParentOf(at)) {
    const auto found = byPath.find(at);
    if (found == byPath.end() || !found->second.HasNote("orphan")) continue;
    const std::string lost = "$Unknow Folder/Dir" +
                             NoteValue(found->second, "orphan-of") + "/" +
                             LastPart(at);
    return lost + item.path.substr(at.size());
  }
  return item.path;
}

class NtfsFixtureScan : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    image_ = FixtureImage(GetParam());
    for (ManifestItem& item : LoadManifest(GetParam())) {
      manifest_.emplace(item.path, std::move(item));
    }
    scan_ = ScanNtfs(image_, u"fixture");
    ASSERT_TRUE(scan_.ended);
    ASSERT_EQ(scan_.errorCode, 0) << scan_.errorText;
  }

  const FoundItem* Find(const std::string& path) const {
    const auto found = scan_.items.find(path);
    return found == scan_.items.end() ? nullptr : &found->second;
  }

  fs::path image_;
  std::map<std::string, ManifestItem> manifest_;
  ScanOutcome scan_;
};

TEST_P(NtfsFixtureScan, EveryItemInItsFolderWithSizeTimeGradeAndContent) {
  EXPECT_EQ(scan_.rootName, "fixture");
  for (const auto& [path, item] : manifest_) {
    // A deleted folder whose record now holds another file is gone.
    if (item.HasNote("record-reused")) continue;
    SCOPED_TRACE(path);
    const FoundItem* found = Find(ExpectedPath(item, manifest_));
    ASSERT_NE(found, nullptr)
        << "not found at " << ExpectedPath(item, manifest_);
    EXPECT_TRUE(found->isListed);
    EXPECT_EQ(found->isDeleted, item.deleted);
    EXPECT_EQ(found->isDirectory, item.isDirectory);
    EXPECT_EQ(found->recordNumber, std::stoul(item.record));
    EXPECT_EQ(found->modified, item.mtime);
    if (item.isDirectory) continue;
    EXPECT_EQ(found->size, item.size);
    // Clusters written over by a file that was itself deleted are free
    // again: their grade cannot tell, and their content is another file's.
    if (item.HasNote("overwritten")) continue;
    // Live files, and deleted ones nothing has overwritten, are whole.
    EXPECT_EQ(found->freeClusters, found->totalClusters);
    if (item.HasNote("compressed") || item.HasNote("sparse")) continue;
    EXPECT_EQ(Sha256Hex(NtfsContentOf(image_, *found)), item.sha256);
  }
}

TEST_P(NtfsFixtureScan, SystemFilesStayHiddenButExtendShows) {
  for (const auto& [path, found] : scan_.items) {
    if (found.isListed && !found.isDirectory && !found.isDeleted &&
        found.recordNumber != 0) {
      EXPECT_GE(found.recordNumber, 23u) << path;
    }
  }
  EXPECT_EQ(Find("$MFT"), nullptr);
  EXPECT_EQ(Find("$Bitmap"), nullptr);
  const FoundItem* extend = Find("$Extend");
  ASSERT_NE(extend, nullptr);
  EXPECT_TRUE(extend->isListed && extend->isDirectory && !extend->isDeleted);
}

TEST_P(NtfsFixtureScan, CountsMatchListedItems) {
  uint64_t files = 0, folders = 0;
  for (const auto& [path, found] : scan_.items) {
    if (!found.isListed) continue;
    // Made-up folders ($Unknow Folder, Dir<N>) are not counted as found.
    if (!static_cast<const NtfsEntry*>(found.entry)->isGenuine) continue;
    (found.isDirectory ? folders : files) += 1;
  }
  EXPECT_EQ(scan_.filesFound, files);
  EXPECT_EQ(scan_.foldersFound, folders + 1);  // the root
}

INSTANTIATE_TEST_SUITE_P(Fixtures, NtfsFixtureScan,
                         ::testing::Values("sample", "ntfs",
                                           "ntfs-sparse-compressed"));

TEST(NtfsScan, SampleWithoutOrphansHidesTheLostFilesFolder) {
  const ScanOutcome scan = ScanNtfs(FixtureImage("sample"));
  ASSERT_TRUE(scan.ended);
  const auto lost = scan.items.find("$Unknow Folder");
  ASSERT_NE(lost, scan.items.end());
  EXPECT_FALSE(lost->second.isListed);
  EXPECT_EQ(scan.rootName, "ROOT");
}

TEST(NtfsScan, OrphansShareTheirLostParentsFolder) {
  const ScanOutcome scan = ScanNtfs(FixtureImage("ntfs"));
  const auto lost = scan.items.find("$Unknow Folder/Dir64");
  ASSERT_NE(lost, scan.items.end());
  EXPECT_TRUE(lost->second.isListed);
  EXPECT_TRUE(lost->second.isDirectory);
  EXPECT_GE(lost->second.node->childCount, 3u);
  // The folder holding the orphans is made up; its access-time slot keeps
  // the record number it stands for.
  uint64_t accessSlot;
  std::memcpy(
      &accessSlot,
      static_cast<const NtfsEntry*>(lost->second.entry)->fileNameInfo + 32, 8);
  EXPECT_EQ(accessSlot, 64u);
  // The record the lost parent had now holds a live file, under the root.
  const auto reused = scan.items.find("Reused record.txt");
  ASSERT_NE(reused, scan.items.end());
  EXPECT_EQ(reused->second.recordNumber, 64u);
}

TEST(NtfsScan, FragmentedAndAttributeListFilesHaveAllTheirRuns) {
  const ScanOutcome scan = ScanNtfs(FixtureImage("ntfs"));
  const std::map<std::string, size_t> runs = {
      {"Data/fragmented.dat", 6},
      {"Data/fragmented deleted.dat", 5},
      {"Data/attrlist.dat", 330}};
  for (const auto& [path, count] : runs) {
    const auto found = scan.items.find(path);
    ASSERT_NE(found, scan.items.end()) << path;
    EXPECT_EQ(found->second.extents.size(), count) << path;
    uint64_t clusters = 0;
    for (const Extent& extent : found->second.extents)
      clusters += extent.clusterCount;
    EXPECT_EQ(found->second.totalClusters, clusters);
    EXPECT_EQ(clusters,
              (found->second.size + kClusterBytes - 1) / kClusterBytes);
  }
  // The attribute-list file is listed once: its extension records are not
  // files of their own.
  EXPECT_EQ(scan.items.count("Data/attrlist.dat #2"), 0u);
}

TEST(NtfsScan, ResidentFileHasOneExtentInsideItsRecord) {
  const ScanOutcome scan = ScanNtfs(FixtureImage("ntfs"));
  const auto found = scan.items.find("Documents/draft.txt");
  ASSERT_NE(found, scan.items.end());
  ASSERT_EQ(found->second.extents.size(), 1u);
  EXPECT_TRUE(ExtentIsResident(&found->second.extents[0]));
  EXPECT_EQ(ResidentExtentSector(&found->second.extents[0]),
            found->second.recordPosition);
  EXPECT_LT(found->second.extents[0].clusterCount,
            1024u);  // offset in the record
  EXPECT_EQ(found->second.totalClusters, 1u);
  EXPECT_EQ(found->second.freeClusters, 1u);
}

// The ntfs fixture cut after about 450 records of its $MFT (which starts at
// cluster 4), written into `dir`.
fs::path WriteImageCutInsideTheMft(const TempDir& dir) {
  const fs::path cut = dir.path() / "cut.img";
  std::ifstream in(FixtureImage("ntfs"), std::ios::binary);
  std::vector<char> head(4 * kClusterBytes + 450 * 1024);
  in.read(head.data(), std::streamsize(head.size()));
  std::ofstream(cut, std::ios::binary)
      .write(head.data(), std::streamsize(head.size()));
  return cut;
}

TEST(NtfsScan, ImageCutInsideTheMftListsWhatCouldBeRead) {
  TempDir dir;
  const ScanOutcome scan = ScanNtfs(WriteImageCutInsideTheMft(dir));
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.errorCode, 0) << scan.errorText;
  const auto letter = scan.items.find("Documents/letter.doc");
  ASSERT_NE(letter, scan.items.end());
  EXPECT_TRUE(letter->second.isDeleted);
  // Its clusters lie past the cut: nothing can say they are free.
  EXPECT_EQ(letter->second.freeClusters, 0u);
  EXPECT_GT(scan.filesFound, 100u);
}

// A volume image of 64 sectors of 512-byte clusters and 1 KiB records whose
// boot sector claims `totalSectors` and whose $MFT starts at cluster 4 with
// the runs `mftRuns` covering VCNs 0 to `mftLastVcn`.
std::vector<uint8_t> SmallVolumeWithMftRuns(const std::vector<uint8_t>& mftRuns,
                                            uint64_t mftLastVcn,
                                            uint64_t totalSectors = 64) {
  std::vector<uint8_t> volume(64 * 512, 0);
  std::vector<uint8_t> boot = NtfsBootSector(512, 1, -10);
  PutU64(boot, 0x28, totalSectors);
  PutU64(boot, 0x30, 4);  // $MFT cluster
  std::copy(boot.begin(), boot.end(), volume.begin());
  const std::vector<uint8_t> mft =
      NtfsRecordBuilder(0)
          .FileName(5, u"$MFT")
          .NonResident(0x80, mftRuns, 0, mftLastVcn, (mftLastVcn + 1) * 512)
          .Build();
  std::copy(mft.begin(), mft.end(), volume.begin() + 4 * 512);
  return volume;
}

// The same with one $MFT run of `mftClusters` clusters.
std::vector<uint8_t> SmallVolume(uint8_t mftClusters) {
  return SmallVolumeWithMftRuns({0x11, mftClusters, 0x04, 0x00},
                                mftClusters - 1u);
}

// Puts a $Bitmap record whose data is resident at record 6 (sector 16).
void AddResidentBitmap(std::vector<uint8_t>& volume) {
  const std::vector<uint8_t> bitmap =
      NtfsRecordBuilder(6)
          .FileName(5, u"$Bitmap")
          .Resident(0x80, std::vector<uint8_t>(8, 0x00))
          .Build();
  std::copy(bitmap.begin(), bitmap.end(), volume.begin() + 16 * 512);
}

TEST(NtfsScan, MftSizeNotWholeRecordsIsRefused) {
  // The $MFT claims three clusters: one and a half records.
  const std::vector<uint8_t> volume = SmallVolume(3);
  TempDir dir;
  WriteFile(dir.path() / "odd.img", volume);
  const ScanOutcome scan = ScanNtfs(dir.path() / "odd.img");
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.errorCode, 1024);
  EXPECT_EQ(scan.errorText,
            "Is not NTFS partition,The MFT Table is not found!");
  EXPECT_TRUE(scan.items.empty());
}

// A $Bitmap whose data is resident: its one extent holds the record's
// sector and the value's offset, which were once read as a run of clusters
// into a buffer sized for one cluster (a heap overflow).
TEST(NtfsScan, ResidentBitmapIsNotReadAsClusters) {
  // The $MFT is 16 clusters (8 records) from cluster 4, so record 6 lies at
  // sector 16.
  std::vector<uint8_t> volume = SmallVolume(16);
  AddResidentBitmap(volume);
  TempDir dir;
  WriteFile(dir.path() / "resident-bitmap.img", volume);
  const ScanOutcome scan = ScanNtfs(dir.path() / "resident-bitmap.img", u"ROOT",
                                    NtfsScanKind::kFull);
  ASSERT_TRUE(scan.ended);
  // The bitmap is not read: its clusters count as in use, and the scan
  // goes on.
  EXPECT_NE(scan.errorCode, 1025) << scan.errorText;
}

// Two runs of 40 clusters over the same clusters: each lies in the 64-sector
// volume, together they claim 80 records of a volume that holds 32. The
// count they gave once sized the scan's tables unchecked.
TEST(NtfsScan, MftRunsAddingUpPastTheVolumeAreRefused) {
  std::vector<uint8_t> volume =
      SmallVolumeWithMftRuns({0x11, 40, 0x04, 0x11, 40, 0x00, 0x00}, 79);
  AddResidentBitmap(volume);
  TempDir dir;
  WriteFile(dir.path() / "overlapping-mft.img", volume);
  const ScanOutcome scan = ScanNtfs(dir.path() / "overlapping-mft.img");
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.errorCode, 1024) << scan.errorText;
  EXPECT_TRUE(scan.items.empty());
}

// A boot sector claiming 2^40 sectors and an $MFT of 2^30 clusters on an
// image of 32 KiB: the record count sized the node table (2^30 pointers)
// before a record was read. Records past the image cannot be read; the
// count stops at the 32 records the image holds.
TEST(NtfsScan, MftLargerThanTheImageSizesTablesByTheImage) {
  std::vector<uint8_t> volume =
      SmallVolumeWithMftRuns({0x14, 0x00, 0x00, 0x00, 0x40, 0x04, 0x00},
                             (uint64_t{1} << 30) - 1, uint64_t{1} << 40);
  AddResidentBitmap(volume);
  TempDir dir;
  WriteFile(dir.path() / "huge-mft.img", volume);
  const ScanOutcome scan = ScanNtfs(dir.path() / "huge-mft.img");
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.errorCode, 0) << scan.errorText;
  EXPECT_EQ(scan.progressMax, 32u);
}

// The fixture's $MFT holds 924 records, none damaged; the same volume with
// one field of record 24 ($Quota) broken has one corrupt record, which is
// skipped while the rest is listed as before.
TEST(NtfsScan, CorruptRecordsAreCountedAndSkipped) {
  const fs::path whole = FixtureImage("ntfs");
  ScanOutcome scan = ScanNtfs(whole);
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(ScanDamageCount(kScanDamageRecordsRead), 924u);
  EXPECT_EQ(ScanDamageCount(kScanDamageUnreadableRecords), 0u);
  EXPECT_EQ(ScanDamageCount(kScanDamageCorruptRecords), 0u);
  EXPECT_EQ(ScanDamageCount(kScanDamageBrokenChains), 0u);
  EXPECT_EQ(ScanDamageCount(kScanDamageLoopsCut), 0u);
  const size_t items = scan.items.size();
  ASSERT_EQ(scan.items.count("$Extend/$Quota"), 1u);

  std::ifstream in(whole, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  uint64_t mftCluster = 0;  // the boot sector's $MFT cluster field
  std::memcpy(&mftCluster, bytes.data() + 0x30, sizeof(mftCluster));
  const size_t record24 = mftCluster * kClusterBytes + 24 * 1024;
  ASSERT_EQ(std::string(bytes.begin() + record24, bytes.begin() + record24 + 4),
            "FILE");
  PutU32(bytes, record24 + 0x18, 0x10000);  // bytes in use past the record
  TempDir dir;
  WriteFile(dir.path() / "corrupt-record.img", bytes);
  scan = ScanNtfs(dir.path() / "corrupt-record.img");
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.errorCode, 0) << scan.errorText;
  EXPECT_EQ(ScanDamageCount(kScanDamageRecordsRead), 924u);
  EXPECT_EQ(ScanDamageCount(kScanDamageCorruptRecords), 1u);
  // The record is counted under the field that refused it, and only there.
  char16_t nameBuffer[kUndelTextBuffer] = {};
  char16_t* name = nameBuffer;
  uint64_t refused = 0;
  ASSERT_EQ(GetCorruptRecordField(0, &name, &refused), 1);
  EXPECT_EQ(std::u16string(nameBuffer), u"bytes in use");
  EXPECT_EQ(refused, 1u);
  EXPECT_EQ(GetCorruptRecordField(1, &name, &refused), 0);
  // Only $Quota is missing.
  EXPECT_EQ(scan.items.size(), items - 1);
  EXPECT_EQ(scan.items.count("$Extend/$Quota"), 0u);
}

// An image cut 450 records into the $MFT: the count stops at the records
// the image could hold from its start (466), and the 16 the $MFT's offset
// puts past the cut cannot be read.
TEST(NtfsScan, RecordsPastTheCutAreCountedUnreadable) {
  TempDir dir;
  const ScanOutcome scan = ScanNtfs(WriteImageCutInsideTheMft(dir));
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(ScanDamageCount(kScanDamageRecordsRead), 466u);
  EXPECT_EQ(ScanDamageCount(kScanDamageUnreadableRecords), 16u);
  EXPECT_EQ(ScanDamageCount(kScanDamageCorruptRecords), 0u);
}

}  // namespace
}  // namespace undel::testing
