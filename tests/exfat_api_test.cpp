// exFAT through the engine's exports alone, as a client sees it: the fixture
// images made by mkfs.exfat and exfat-fuse against their manifests, and
// volumes built byte by byte for what the tools cannot make.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/undelcore.h"
#include "tests/api_scan_support.h"
#include "tests/drive_queries.h"
#include "tests/exfat_volume_builder.h"
#include "tests/fixtures.h"
#include "tests/sha256.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace undel::testing;

// A FILETIME as YYYY-MM-DDTHH:MM:SS in UTC.
std::string UtcText(uint64_t fileTime) {
  const std::time_t seconds =
      static_cast<std::time_t>(fileTime / 10'000'000) - 11'644'473'600;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return text;
}

// What a test reads of a node: its entry's fields copied out of the packed
// record (a reference into it would be misaligned).
struct Found {
  ResultNode* node = nullptr;
  uint64_t dataLength = 0;
  uint64_t validDataLength = 0;
  uint64_t firstCluster = 0;
  uint64_t modificationTime = 0;
  int16_t modificationUtcOffset = 0;
  uint8_t utcOffsetValid = 0;
  uint8_t setChecksumMatches = 0;
  uint64_t freeClusters = 0;
  uint64_t totalClusters = 0;
};

void Gather(ResultNode* first, const std::string& parent,
            std::map<std::string, Found>& out) {
  for (ResultNode* node = first; node != nullptr; node = node->nextSibling) {
    if (!node->isListed) continue;
    char16_t buffer[kUndelTextBuffer] = {};
    char16_t* text = buffer;
    GetDictionaryName(node->entry, &text);
    const std::string path =
        parent.empty() ? Utf8(buffer) : parent + "/" + Utf8(buffer);
    Found found;
    found.node = node;
    void* metadata = nullptr;
    GetpFileAttr(node->entry, &metadata, nullptr, &found.freeClusters,
                 &found.totalClusters, nullptr);
    ExfatEntry entry;
    std::memcpy(&entry, metadata, sizeof entry);
    found.dataLength = entry.dataLength;
    found.validDataLength = entry.validDataLength;
    found.firstCluster = entry.firstCluster;
    found.modificationTime = entry.modificationTime;
    found.modificationUtcOffset = entry.modificationUtcOffset;
    found.utcOffsetValid = entry.utcOffsetValid;
    found.setChecksumMatches = entry.setChecksumMatches;
    EXPECT_TRUE(out.emplace(path, found).second) << "twice: " << path;
    Gather(node->firstChild, path, out);
  }
}

// A FAT-scanner scan through the exports; the listed nodes by path below
// the root. Empty when the scan did not end or made no tree.
struct Scan {
  ResultNode* root = nullptr;
  std::map<std::string, Found> items;
  int32_t errorCode = 0;
  std::string errorText;
};

Scan RunScan(const fs::path& image, uint8_t deepScan = 0) {
  Scan scan;
  SetNtfs(0);
  const std::u16string path = Wide(image.string());
  if (ProcFat(u"ROOT", path.c_str(), deepScan) != 1) return scan;
  const bool finished = WaitForScanEnd(60s);
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  GetLastEngineError(&scan.errorCode, &text);
  scan.errorText = Utf8(buffer);
  if (finished && GetTreeFirst(&scan.root) == 1) {
    Gather(scan.root->firstChild, "", scan.items);
  }
  return scan;
}

// exfat-fuse wrote the fixture in UTC+05:30.
constexpr int16_t kFixtureOffsetMinutes = 330;
constexpr uint8_t kModificationOffsetValid = 0x02;

TEST(ExfatApi, FixtureIsListedWithSizesTimesInUtcAndFirstClusters) {
  const Scan scan = RunScan(FixtureImage("exfat"));
  ASSERT_NE(scan.root, nullptr) << scan.errorText;
  EXPECT_EQ(scan.errorCode, 0);
  int32_t kind = 0;
  ASSERT_EQ(GetTreeEntryKind(&kind), 1);
  EXPECT_EQ(kind, kExfatEntryKind);
  for (const ManifestItem& item : LoadManifest("exfat")) {
    const auto found = scan.items.find(item.path);
    ASSERT_NE(found, scan.items.end()) << item.path;
    const Found& f = found->second;
    EXPECT_EQ(f.node->isDeleted != 0, item.deleted) << item.path;
    EXPECT_EQ(f.node->isDirectory != 0, item.isDirectory) << item.path;
    // The entry keeps local time and its offset; the record holds UTC.
    EXPECT_EQ(UtcText(f.modificationTime), item.mtime) << item.path;
    EXPECT_EQ(f.modificationUtcOffset, kFixtureOffsetMinutes);
    EXPECT_TRUE(f.utcOffsetValid & kModificationOffsetValid);
    EXPECT_EQ(std::to_string(f.firstCluster), item.record) << item.path;
    EXPECT_EQ(f.setChecksumMatches, 1) << item.path;
    if (!item.isDirectory) {
      EXPECT_EQ(f.dataLength, item.size) << item.path;
    }
  }
}

TEST(ExfatApi, DriveInfoNamesExfatWithSizeAndFreeSpace) {
  const Info info = DriverInfo(FixtureImage("exfat").string());
  ASSERT_EQ(info.result, 1);
  EXPECT_EQ(info.fileSystem, "exFAT");
  EXPECT_EQ(info.totalBytes, uint64_t{16} << 20);
  EXPECT_GT(info.freeBytes, 0u);
  EXPECT_LT(info.freeBytes, info.totalBytes);
}

// Every deleted file whose clusters were not written over comes back byte
// for byte under its own path: the one runs of NoFatChain files, and the
// fragmented one from the chain the FAT still holds or the guess over the
// free clusters.
TEST(ExfatApi, DeletedFilesAreRecoveredByteExact) {
  const fs::path image = FixtureImage("exfat");
  const std::string imageBefore = Sha256Hex(ReadFile(image));
  const Scan scan = RunScan(image);
  ASSERT_NE(scan.root, nullptr);
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path().string()).c_str(), scan.root, 0), 1);
  ASSERT_TRUE(WaitForSave().finished);
  EXPECT_EQ(Sha256Hex(ReadFile(image)), imageBefore);
  size_t checked = 0;
  for (const ManifestItem& item : LoadManifest("exfat")) {
    if (!item.deleted || item.isDirectory || item.HasNote("overwritten")) {
      continue;
    }
    const fs::path saved = out.path() / fs::u8path(item.path);
    ASSERT_TRUE(fs::exists(saved)) << item.path;
    EXPECT_EQ(Sha256Hex(ReadFile(saved)), item.sha256) << item.path;
    ++checked;
  }
  EXPECT_GE(checked, 10u);
}

// After mkfs.exfat over a populated volume the Quick Scan sees an empty
// root; the Full Scan finds the old folders' entry sets in the free
// clusters and gives back the files whose clusters no new data took.
TEST(ExfatApi, FullScanAfterReformatFindsTheOldFiles) {
  const fs::path image = FixtureImage("exfat-reformat");
  const Scan quick = RunScan(image, 0);
  ASSERT_NE(quick.root, nullptr);
  for (const auto& [path, found] : quick.items) {
    EXPECT_TRUE(found.node->isDirectory) << path;  // the unknown folder only
  }
  const Scan full = RunScan(image, 1);
  ASSERT_NE(full.root, nullptr) << full.errorText;
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path().string()).c_str(), full.root, 0), 1);
  ASSERT_TRUE(WaitForSave().finished);
  std::set<std::string> written;
  for (const auto& file : fs::recursive_directory_iterator(out.path())) {
    if (file.is_regular_file())
      written.insert(Sha256Hex(ReadFile(file.path())));
  }
  size_t expected = 0;
  std::string projectsCluster;
  for (const ManifestItem& item : LoadManifest("exfat-reformat")) {
    if (item.path == "Projects") projectsCluster = item.record;
    // The new root took the old root's cluster: what lay in the root is
    // gone with its entries.
    const bool inOldRoot = item.path.find('/') == std::string::npos;
    if (item.isDirectory || item.HasNote("reused") || inOldRoot) continue;
    ++expected;
    EXPECT_TRUE(written.contains(item.sha256)) << item.path;
  }
  EXPECT_GE(expected, 4u);
  // Folders whose entry went with the old root keep their cluster as name.
  EXPECT_TRUE(full.items.contains("$Unknow Folder/Dir" + projectsCluster +
                                  "/Archive/old plan.txt"));
}

class BuiltVolume : public ::testing::Test {
 protected:
  TempDir dir_;
  fs::path image_ = dir_.path() / "built.img";
};

// A file of 5 GiB in a sparse image of 1 MiB clusters, written in UTC-05:00:
// its size reaches the client whole, its time in UTC, and the size filter
// compares all 64 bits.
TEST_F(BuiltVolume, SizeAboveFourGiBAndOffsetWestOfUtc) {
  constexpr uint64_t kFiveGiB = uint64_t{5} << 30;
  ExfatVolumeBuilder volume(11, 5200);
  ExfatSetLayout big;
  big.name = u"big video.mp4";
  big.firstCluster = 4;
  big.dataLength = kFiveGiB + 123;
  big.validDataLength = 4096;
  big.modified = ExfatStamp(2023, 6, 15, 8, 30, 0);
  big.modifiedOffset = ExfatOffset(-300);
  big.deleted = true;
  volume.AddSet(big);
  volume.WriteTo(image_);
  const Scan scan = RunScan(image_);
  ASSERT_NE(scan.root, nullptr) << scan.errorText;
  const auto found = scan.items.find("big video.mp4");
  ASSERT_NE(found, scan.items.end());
  EXPECT_EQ(found->second.dataLength, kFiveGiB + 123);
  EXPECT_EQ(found->second.validDataLength, 4096u);
  EXPECT_EQ(found->second.modificationUtcOffset, -300);
  EXPECT_EQ(UtcText(found->second.modificationTime), "2023-06-15T13:30:00");
  EXPECT_EQ(found->second.totalClusters, (kFiveGiB >> 20) + 1);

  // 4 GiB as the lower size limit: the 5 GiB file passes, a 32-bit size
  // would not.
  ASSERT_EQ(SetMinFilesize(0, 1), 1);  // 4 GiB
  EXPECT_EQ(FilterNtfsTreeNode(found->second.node), 1);
  ASSERT_EQ(SetMinFilesize(0x80000000u, 1), 1);  // 6 GiB
  EXPECT_EQ(FilterNtfsTreeNode(found->second.node), 0);
  SetMinFilesize(UINT32_MAX, UINT32_MAX);  // no lower limit again
}

TEST_F(BuiltVolume, BootChecksumMismatchIsNoFailure) {
  ExfatVolumeBuilder volume(3, 600);
  ExfatSetLayout file{.name = u"kept.txt",
                      .firstCluster = 4,
                      .dataLength = 10,
                      .validDataLength = 10};
  volume.AddSet(file);
  volume.WriteTo(image_, /*checksumOk=*/false);
  const Scan scan = RunScan(image_);
  ASSERT_NE(scan.root, nullptr) << scan.errorText;
  EXPECT_EQ(scan.errorCode, 0);
  EXPECT_TRUE(scan.items.contains("kept.txt"));
  // The mismatch is reported beside the results.
  uint64_t count = 0;
  EXPECT_EQ(GetScanDamage(kScanDamageBootChecksumMismatch, &count), 1);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(GetScanDamage(kScanDamageBackupBootRegionUsed, &count), 1);
  EXPECT_EQ(count, 0u);
}

TEST_F(BuiltVolume, DamagedMainBootSectorFallsBackToTheBackup) {
  ExfatVolumeBuilder volume(3, 600);
  ExfatSetLayout file{.name = u"kept.txt",
                      .firstCluster = 4,
                      .dataLength = 10,
                      .validDataLength = 10};
  volume.AddSet(file);
  volume.WriteTo(image_);
  // The main boot sector's sector shift becomes 13: out of range.
  std::fstream patch(image_, std::ios::in | std::ios::out | std::ios::binary);
  patch.seekp(kXbBytesPerSectorShift);
  patch.put(13);
  patch.close();
  const Scan scan = RunScan(image_);
  ASSERT_NE(scan.root, nullptr) << scan.errorText;
  EXPECT_TRUE(scan.items.contains("kept.txt"));
  uint64_t count = 0;
  EXPECT_EQ(GetScanDamage(kScanDamageBackupBootRegionUsed, &count), 1);
  EXPECT_EQ(count, 1u);
  // A whole boot region reports neither.
  volume.WriteTo(image_);
  ASSERT_NE(RunScan(image_).root, nullptr);
  EXPECT_EQ(GetScanDamage(kScanDamageBackupBootRegionUsed, &count), 1);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(GetScanDamage(kScanDamageBootChecksumMismatch, &count), 1);
  EXPECT_EQ(count, 0u);
}

struct BootCase {
  const char* name;
  size_t offset;
  uint64_t value;
  int width;
};

void PrintTo(const BootCase& c, std::ostream* os) { *os << c.name; }

class RejectedExfatBoot : public ::testing::TestWithParam<BootCase> {};

// A boot sector with one field out of range, in both regions, ends the scan
// with code 2815 and a text that names the field.
TEST_P(RejectedExfatBoot, EndsWithNotFatNamingTheField) {
  const BootCase c = GetParam();
  TempDir dir;
  ExfatVolumeBuilder volume(3, 600);
  ExfatVolumeBuilder::Put(volume.bootSector(), c.offset, c.value, c.width);
  volume.WriteTo(dir.path() / "bad.img");
  const Scan scan = RunScan(dir.path() / "bad.img");
  EXPECT_EQ(scan.errorCode, 2815);
  EXPECT_NE(scan.errorText.find("exFAT"), std::string::npos) << scan.errorText;
}

INSTANTIATE_TEST_SUITE_P(
    ExfatApi, RejectedExfatBoot,
    ::testing::Values(
        BootCase{"SectorShift8", kXbBytesPerSectorShift, 8, 1},
        BootCase{"SectorShift13", kXbBytesPerSectorShift, 13, 1},
        BootCase{"ClusterAbove32MiB", kXbSectorsPerClusterShift, 17, 1},
        BootCase{"ThreeFats", kXbNumberOfFats, 3, 1},
        BootCase{"FatInsideBootRegions", kXbFatOffset, 12, 4},
        BootCase{"FatTooShort", kXbFatLength, 1, 4},
        BootCase{"HeapOverlapsFat", kXbHeapOffset, 25, 4},
        BootCase{"ClustersPastVolume", kXbClusterCount, 100000, 4},
        BootCase{"RootClusterPastHeap", kXbRootCluster, 602, 4},
        BootCase{"RootClusterOne", kXbRootCluster, 1, 4},
        BootCase{"VolumeBelowOneMiB", kXbVolumeLength, 1000, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// A boot sector whose fields agree on 2^32 - 11 clusters (a FAT of 16 GiB)
// on an image of a few hundred KiB: the per-cluster tables are sized by that
// count, so the FAT must be known to lie in the source before they are made.
TEST(ExfatApi, FourBillionClustersOnASmallImageAreRefused) {
  TempDir dir;
  ExfatVolumeBuilder volume(3, 600);
  constexpr uint64_t kClusters = 0xFFFFFFF5;
  constexpr uint64_t kFatSectors = ((kClusters + 2) * 4 + 511) / 512;
  constexpr uint64_t kHeapSector = 24 + kFatSectors;
  std::vector<uint8_t>& boot = volume.bootSector();
  ExfatVolumeBuilder::Put(boot, kXbClusterCount, kClusters, 4);
  ExfatVolumeBuilder::Put(boot, kXbFatLength, kFatSectors, 4);
  ExfatVolumeBuilder::Put(boot, kXbHeapOffset, kHeapSector, 4);
  ExfatVolumeBuilder::Put(boot, kXbVolumeLength, kHeapSector + (kClusters << 3),
                          8);
  volume.WriteTo(dir.path() / "huge.img");
  const Scan scan = RunScan(dir.path() / "huge.img");
  EXPECT_EQ(scan.errorCode, 2815);
  EXPECT_NE(scan.errorText.find("FATs past the end of the source"),
            std::string::npos)
      << scan.errorText;
}

// A deleted file whose FAT chain loops (5 -> 6 -> 5) ends as broken where
// the loop closes; the scan ends and lists what the chain gave.
TEST_F(BuiltVolume, LoopingChainEndsAsBroken) {
  ExfatVolumeBuilder volume(3, 600);
  volume.SetFat(5, 6);
  volume.SetFat(6, 5);
  volume.MarkUsed(5, 2);
  ExfatSetLayout file{.name = u"looping.bin",
                      .firstCluster = 5,
                      .dataLength = 4 * 4096,
                      .validDataLength = 4 * 4096,
                      .flags = kXsAllocationPossible};
  volume.AddSet(file);
  volume.WriteTo(image_);
  const Scan scan = RunScan(image_);
  ASSERT_NE(scan.root, nullptr);
  const auto found = scan.items.find("looping.bin");
  ASSERT_NE(found, scan.items.end());
  EXPECT_EQ(found->second.totalClusters, 2u);
  // The file is live: its chain's loop is damage, and counted.
  EXPECT_EQ(ScanDamageCount(kScanDamageLoopsCut), 1u);
  EXPECT_EQ(ScanDamageCount(kScanDamageBrokenChains), 0u);
}

// What the walk read and the damage it went past are counted as on FAT:
// every 32-byte entry of the folders it read, and the chains of live items
// that end off the heap or come back on themselves. A deleted item's chain
// is a guess and never counts.
struct WalkDamageCase {
  const char* label;
  void (*build)(ExfatVolumeBuilder& volume);
  uint64_t entriesRead;
  uint64_t brokenChains;
  uint64_t loopsCut;
};

class ExfatWalkDamage : public ::testing::TestWithParam<WalkDamageCase> {
 protected:
  TempDir dir_;
  fs::path image_ = dir_.path() / "built.img";
};

TEST_P(ExfatWalkDamage, IsCounted) {
  const WalkDamageCase& c = GetParam();
  // Clusters of 4 KiB: the root's one cluster holds 128 entries.
  ExfatVolumeBuilder volume(3, 600);
  c.build(volume);
  volume.WriteTo(image_);
  const Scan scan = RunScan(image_);
  ASSERT_NE(scan.root, nullptr);
  EXPECT_EQ(ScanDamageCount(kScanDamageRecordsRead), c.entriesRead);
  EXPECT_EQ(ScanDamageCount(kScanDamageBrokenChains), c.brokenChains);
  EXPECT_EQ(ScanDamageCount(kScanDamageLoopsCut), c.loopsCut);
  EXPECT_EQ(ScanDamageCount(kScanDamageUnreadableRecords), 0u);
}

ExfatSetLayout FileAt(std::u16string name, uint32_t firstCluster,
                      uint64_t clusters, bool deleted) {
  return ExfatSetLayout{.name = std::move(name),
                        .firstCluster = firstCluster,
                        .dataLength = clusters * 4096,
                        .validDataLength = clusters * 4096,
                        .flags = kXsAllocationPossible,
                        .deleted = deleted};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExfatWalkDamage,
    ::testing::Values(
        WalkDamageCase{"Whole",
                       [](ExfatVolumeBuilder& volume) {
                         volume.SetFat(5, 0xFFFFFFFF);
                         volume.MarkUsed(5, 1);
                         volume.AddSet(FileAt(u"whole.bin", 5, 1, false));
                       },
                       128, 0, 0},
        WalkDamageCase{"LiveChainLeavesTheHeap",
                       [](ExfatVolumeBuilder& volume) {
                         volume.SetFat(5, 6);
                         volume.SetFat(6, 5000);  // past the last cluster
                         volume.MarkUsed(5, 2);
                         volume.AddSet(FileAt(u"cut.bin", 5, 3, false));
                       },
                       128, 1, 0},
        WalkDamageCase{"DeletedChainIsNoDamage",
                       [](ExfatVolumeBuilder& volume) {
                         volume.SetFat(5, 6);
                         volume.SetFat(6, 5000);
                         volume.AddSet(FileAt(u"gone.bin", 5, 3, true));
                       },
                       128, 0, 0},
        WalkDamageCase{"RootChainComesBackOnItself",
                       [](ExfatVolumeBuilder& volume) {
                         volume.SetFat(3, 4);
                         volume.SetFat(4, 3);
                         volume.MarkUsed(4, 1);
                       },
                       256, 0, 1}),
    [](const ::testing::TestParamInfo<WalkDamageCase>& info) {
      return std::string(info.param.label);
    });

TEST(ExfatApi, FixtureWalkCountsEntriesAndNoDamage) {
  const Scan scan = RunScan(FixtureImage("exfat"));
  ASSERT_NE(scan.root, nullptr);
  // Every folder read whole: clusters of 32-byte entries, 16 or more each.
  EXPECT_GT(ScanDamageCount(kScanDamageRecordsRead), 0u);
  EXPECT_EQ(ScanDamageCount(kScanDamageRecordsRead) % 16, 0u);
  EXPECT_EQ(ScanDamageCount(kScanDamageBrokenChains), 0u);
  EXPECT_EQ(ScanDamageCount(kScanDamageLoopsCut), 0u);
}

// A stored name length beyond the File Name entries present is cut to the
// units there; the set checksum still covers what was written.
TEST_F(BuiltVolume, NameLengthBeyondItsEntriesIsCut) {
  ExfatVolumeBuilder volume(3, 600);
  ExfatSetLayout file{.name = u"short.txt",
                      .firstCluster = 4,
                      .dataLength = 10,
                      .validDataLength = 10,
                      .nameLengthOverride = 200};
  volume.AddSet(file);
  volume.WriteTo(image_);
  const Scan scan = RunScan(image_);
  ASSERT_NE(scan.root, nullptr);
  // The units after the name are zeros: the name ends at the first one.
  EXPECT_TRUE(scan.items.contains("short.txt"));
}

// A set whose secondary count reaches past the end of the root's cluster
// keeps the entries that are there; its checksum cannot match, so it is
// listed only because its stream and name are plausible.
TEST_F(BuiltVolume, SecondaryCountBeyondTheClusterIsCut) {
  ExfatVolumeBuilder volume(3, 600);
  // Pad the root so that the set starts in the cluster's last three entries.
  const size_t clusterBytes = volume.clusterBytes();
  std::vector<uint8_t>& root = volume.root();
  while (root.size() < clusterBytes - 3 * 32) {
    std::vector<uint8_t> unused(32, 0);
    unused[0] = 0x05 & 0x7F;  // a deleted File entry that decodes as nothing
    unused[1] = 0;
    root.insert(root.end(), unused.begin(), unused.end());
  }
  ExfatSetLayout file{.name = u"cut.txt",
                      .firstCluster = 4,
                      .dataLength = 10,
                      .validDataLength = 10};
  const size_t at = volume.AddSet(file);
  root[at + kXfSecondaryCount] = 18;
  volume.WriteTo(image_);
  const Scan scan = RunScan(image_);
  ASSERT_NE(scan.root, nullptr);
  const auto found = scan.items.find("cut.txt");
  ASSERT_NE(found, scan.items.end());
  EXPECT_EQ(found->second.setChecksumMatches, 0);
}

// A checksum-failing set whose stream is not plausible (its first cluster
// outside the heap) is pieces of something else: it is not listed.
TEST_F(BuiltVolume, ChecksumFailingImplausibleSetIsDropped) {
  ExfatVolumeBuilder volume(3, 600);
  ExfatSetLayout file{.name = u"junk.bin",
                      .firstCluster = 9999,
                      .dataLength = 10,
                      .validDataLength = 10};
  const size_t at = volume.AddSet(file);
  volume.root()[at + kXfSetChecksum] ^= 0xFF;
  volume.WriteTo(image_);
  const Scan scan = RunScan(image_);
  ASSERT_NE(scan.root, nullptr);
  EXPECT_FALSE(scan.items.contains("junk.bin"));
}

// Past the valid data length a file reads as zeros, whatever its clusters
// hold.
TEST_F(BuiltVolume, BytesPastValidDataLengthAreSavedAsZeros) {
  ExfatVolumeBuilder volume(3, 600);
  ExfatSetLayout file{.name = u"partly.bin",
                      .firstCluster = 4,
                      .dataLength = 6000,
                      .validDataLength = 100,
                      .deleted = true};
  volume.AddSet(file);
  volume.PutBytes(volume.ClusterOffset(4), std::vector<uint8_t>(8192, 0xAB));
  volume.WriteTo(image_);
  const Scan scan = RunScan(image_);
  ASSERT_NE(scan.root, nullptr);
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path().string()).c_str(), scan.root, 0), 1);
  ASSERT_TRUE(WaitForSave().finished);
  const std::vector<uint8_t> saved = ReadFile(out.path() / "partly.bin");
  ASSERT_EQ(saved.size(), 6000u);
  EXPECT_EQ(std::count(saved.begin(), saved.begin() + 100, 0xAB), 100);
  EXPECT_EQ(std::count(saved.begin() + 100, saved.end(), 0), 5900);
}

}  // namespace
