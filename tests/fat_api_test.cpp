// The FAT quick scan through the engine's exports, as its callers use it:
// the fixture images made by mkfs.fat and mtools against their manifests,
// and images built byte by byte for the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/undelcore.h"
#include "tests/api_scan_support.h"
#include "tests/fat_volume_builder.h"
#include "tests/fixtures.h"
#include "tests/sha256.h"

namespace {

using namespace std::chrono_literals;
using namespace undel::testing;

struct Progress {
  uint64_t position = 0, end = 0, files = 0, folders = 0;
  std::u16string lastName;
  int32_t phase = -1;
  uint8_t finished = 0;
};

Progress ReadProgress() {
  Progress p;
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  GetProgress(&p.position, &p.end, &p.files, &p.folders, &text, &p.phase,
              &p.finished);
  p.lastName = buffer;
  return p;
}

// What the scan found at one path.
struct Found {
  const ResultNode* node = nullptr;
  uint32_t size = 0;
  std::string modified;  // write date and time, YYYY-MM-DDTHH:MM:SS
  uint32_t firstCluster = 0;
  uint64_t freeClusters = 0, totalClusters = 0;
};

std::string FatDateTimeText(uint16_t date, uint16_t time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u",
                1980u + (date >> 9), (date >> 5) & 0x0Fu, date & 0x1Fu,
                time >> 11, (time >> 5) & 0x3Fu, (time & 0x1Fu) * 2);
  return text;
}

uint16_t U16At(const uint8_t* bytes, size_t offset) {
  return uint16_t(bytes[offset] | (bytes[offset + 1] << 8));
}

// Gathers the listed nodes below `first` by their path from the root.
void Gather(const ResultNode* first, const std::string& parent,
            std::map<std::string, Found>& out) {
  for (const ResultNode* node = first; node; node = node->nextSibling) {
    if (!node->isListed) continue;
    char16_t buffer[kUndelTextBuffer] = {};
    char16_t* text = buffer;
    GetDictionaryName(node->entry, &text);
    const std::string path =
        parent.empty() ? Utf8(buffer) : parent + "/" + Utf8(buffer);
    Found found;
    found.node = node;
    void* raw = nullptr;
    ExtentList* extents = nullptr;
    uint64_t firstExtent = 0;
    GetpFileAttr(node->entry, &raw, &extents, &found.freeClusters,
                 &found.totalClusters, &firstExtent);
    const auto* dirEntry = static_cast<const uint8_t*>(raw);
    std::memcpy(&found.size, dirEntry + kDeSize, sizeof found.size);
    found.modified = FatDateTimeText(U16At(dirEntry, kDeWriteDate),
                                     U16At(dirEntry, kDeWriteTime));
    found.firstCluster = (uint32_t{U16At(dirEntry, kDeClusterHigh)} << 16) |
                         U16At(dirEntry, kDeClusterLow);
    EXPECT_TRUE(out.emplace(path, found).second) << "twice: " << path;
    Gather(node->firstChild, path, out);
  }
}

// Runs a FAT scan (quick, or full with `deepScan` 1) through the exports and
// waits for its end, polling like the console does; gives up after 30 s so
// a hung worker fails.
bool ScanFat(const std::string& image, uint8_t deepScan = 0) {
  SetNtfs(0);
  const std::u16string path = Wide(image);
  if (ProcFat(u"ROOT", path.c_str(), deepScan) != 1) return false;
  return WaitForScanEnd(30s);
}

const ResultNode* TreeRoot() {
  ResultNode* root = nullptr;
  return GetTreeFirst(&root) == 1 ? root : nullptr;
}

// The name the scan shows for a manifest item: as written, except that a
// deleted name stored without a long name has lost its first letter, read
// as "x".
std::string ShownName(const ManifestItem& item) {
  std::string name = item.path.substr(item.path.rfind('/') + 1);
  if (item.HasNote("first-char-lost")) name[0] = 'x';
  return name;
}

class FatFixtureScan : public ::testing::TestWithParam<const char*> {};

TEST_P(FatFixtureScan, FindsEveryItemUnderItsFolder) {
  const std::string fixture = GetParam();
  const std::string image = FixtureImage(fixture).string();
  ASSERT_TRUE(ScanFat(image));
  EXPECT_EQ(LastEngineError().code, 0);

  // The cluster size, from the image's boot sector.
  std::ifstream in(image, std::ios::binary);
  std::vector<uint8_t> boot(512);
  in.read(reinterpret_cast<char*>(boot.data()), 512);
  const uint64_t clusterBytes =
      uint64_t{U16At(boot.data(), kBsBytesPerSector)} *
      boot[kBsSectorsPerCluster];

  const ResultNode* root = TreeRoot();
  ASSERT_NE(root, nullptr);
  std::map<std::string, Found> found;
  Gather(root->firstChild, "", found);

  // The manifest path of each item as the scan shows it.
  const std::vector<ManifestItem> manifest = LoadManifest(fixture);
  std::map<std::string, const ManifestItem*> byPath;
  for (const ManifestItem& item : manifest) byPath[item.path] = &item;
  std::map<std::string, std::string> shownPath;
  size_t expectedFiles = 0, expectedLiveFolders = 0, expectedItems = 0;
  for (const ManifestItem& item : manifest) {
    const size_t slash = item.path.rfind('/');
    const std::string parent =
        slash == std::string::npos ? "" : item.path.substr(0, slash);
    // A quick scan walks deleted folders too, where their first cluster
    // still is theirs: every item is listed.
    const std::string shown =
        parent.empty() ? ShownName(item)
                       : shownPath.at(parent) + "/" + ShownName(item);
    shownPath[item.path] = shown;
    ++expectedItems;
    if (!item.isDirectory) ++expectedFiles;
    if (item.isDirectory && !item.deleted) ++expectedLiveFolders;

    SCOPED_TRACE(fixture + ": " + item.path);
    const auto it = found.find(shown);
    ASSERT_NE(it, found.end()) << "not found as " << shown;
    const Found& f = it->second;
    EXPECT_EQ(f.node->isDeleted != 0, item.deleted);
    EXPECT_EQ(f.node->isDirectory != 0, item.isDirectory);
    EXPECT_EQ(f.size, item.size);
    EXPECT_EQ(f.modified, item.mtime);
    EXPECT_EQ(std::to_string(f.firstCluster), item.record);
    if (item.isDirectory) continue;
    const uint64_t needed = (item.size + clusterBytes - 1) / clusterBytes;
    EXPECT_EQ(f.totalClusters, needed);
    if (!item.deleted) {
      EXPECT_EQ(f.freeClusters, needed);
    } else if (item.HasNote("overwritten")) {
      // A live file took its cluster: it grades below the best.
      EXPECT_LT(f.freeClusters, f.totalClusters);
    } else {
      EXPECT_EQ(f.freeClusters, needed);
    }
  }
  // Nothing else is listed (the unknown folder stayed empty and is hidden).
  EXPECT_EQ(found.size(), expectedItems);
  const Progress progress = ReadProgress();
  EXPECT_EQ(progress.files, expectedFiles);
  EXPECT_EQ(progress.folders, expectedLiveFolders);
  EXPECT_EQ(progress.phase, 1);
  EXPECT_LE(progress.position, progress.end);
  EXPECT_GT(progress.position, 0u);
}

INSTANTIATE_TEST_SUITE_P(FatApi, FatFixtureScan,
                         ::testing::Values("fat12", "fat16", "fat32"));

TEST(FatApi, DeletedLowerCaseShortNameShowsItsLostFirstLetter) {
  ASSERT_TRUE(ScanFat(FixtureImage("fat12").string()));
  std::map<std::string, Found> found;
  Gather(TreeRoot()->firstChild, "", found);
  // mtools stored "notes.txt" as the short name NOTES TXT with its
  // lower-case marks and no long name; deletion overwrote its first byte.
  const Found& notes = found.at("Documents/xotes.txt");
  EXPECT_TRUE(notes.node->isDeleted);
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  GetDictionaryName(notes.node->entry, &text);
  EXPECT_EQ(std::u16string(buffer), u"xotes.txt");
  // Its folders lead to it.
  EXPECT_TRUE(found.at("Documents").node->holdsDeleted);
}

// Writes `bytes` as an image file and scans it.
class CraftedImage : public ::testing::Test {
 protected:
  bool Scan(const std::vector<uint8_t>& bytes) {
    const auto path = dir_.path() / "crafted.img";
    WriteFile(path, bytes);
    return ScanFat(path.string());
  }
  TempDir dir_;
};

struct RejectedCase {
  const char* name;
  size_t offset;
  unsigned width;
  uint32_t value;
};
void PrintTo(const RejectedCase& c, std::ostream* os) { *os << c.name; }

class RejectedBootSector : public CraftedImage,
                           public ::testing::WithParamInterface<RejectedCase> {
};

TEST_P(RejectedBootSector, EndsWithNotFat) {
  FatVolumeBuilder volume;
  PutLe(volume.bytes(), GetParam().offset, GetParam().value, GetParam().width);
  ASSERT_TRUE(Scan(volume.bytes()));
  const EngineError error = LastEngineError();
  EXPECT_EQ(error.code, 2815);
  EXPECT_EQ(error.text, "Is not Fat partition!");
  EXPECT_EQ(TreeRoot(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    FatApi, RejectedBootSector,
    ::testing::Values(
        RejectedCase{"ZeroBytesPerSector", kBsBytesPerSector, 2, 0},
        RejectedCase{"ZeroSectorsPerCluster", kBsSectorsPerCluster, 1, 0},
        RejectedCase{"NoSignature", kBsSignature, 2, 0},
        RejectedCase{"TypeTextWithoutDigits", kBsTypeText16 + 3, 2, 0x2020}));

TEST_F(CraftedImage, UnreadableFatEndsWithFatTableError) {
  FatVolumeBuilder volume({.sectorsPerFat = 8, .totalSectors = 64});
  std::vector<uint8_t> bytes = volume.bytes();
  bytes.resize(4 * 512);  // cut off inside the FAT
  ASSERT_TRUE(Scan(bytes));
  const EngineError error = LastEngineError();
  EXPECT_EQ(error.code, 2816);
  EXPECT_EQ(error.text, "FAT Table is Error!");
}

// A root directory that cannot be read ends the scan without an error code;
// the tree keeps the root and the unknown folder.
TEST_F(CraftedImage, UnreadableRootDirectoryRecordsNoError) {
  FatVolumeBuilder volume({.rootEntryCount = 64, .totalSectors = 64});
  std::vector<uint8_t> bytes = volume.bytes();
  bytes.resize(3 * 512);  // boot sector, FAT, half of the root directory
  ASSERT_TRUE(Scan(bytes));
  EXPECT_EQ(LastEngineError().code, 0);
  const ResultNode* root = TreeRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->childCount, 1u);
}

TEST_F(CraftedImage, EmptyVolumeShowsTheRootAlone) {
  FatVolumeBuilder volume({.typeText = "FAT12   "});
  ASSERT_TRUE(Scan(volume.bytes()));
  EXPECT_EQ(LastEngineError().code, 0);
  const ResultNode* root = TreeRoot();
  ASSERT_NE(root, nullptr);
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  GetDictionaryName(root->entry, &text);
  EXPECT_EQ(std::u16string(buffer), u"ROOT");
  // The unknown folder is there but hidden.
  ASSERT_EQ(root->childCount, 1u);
  EXPECT_EQ(root->firstChild->isListed, 0);
  GetDictionaryName(root->firstChild->entry, &text);
  EXPECT_EQ(std::u16string(buffer), u"$Unknow Folder");
  const Progress progress = ReadProgress();
  EXPECT_EQ(progress.files, 0u);
  EXPECT_EQ(progress.folders, 0u);
  EXPECT_EQ(progress.end, 63u);  // 61 data clusters and the two reserved
}

// A leftover entry whose folder is not a listed folder goes to the unknown
// folder, which is then shown.
TEST_F(CraftedImage, WalkedFolderLeftoverStaysInItsFolder) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("DOCS", kFolderAttr, 5, 0));
  volume.Chain({5});
  volume.PutDotEntries(5, 0);
  // Entry 2 is the end marker; entry 3 a deleted leftover.
  volume.PutClusterEntry(5, 3,
                         ShortEntry("\xE5"
                                    "EFTOVERTXT",
                                    0x20, 8, 10));
  ASSERT_TRUE(Scan(volume.bytes()));
  std::map<std::string, Found> found;
  Gather(TreeRoot()->firstChild, "", found);
  ASSERT_TRUE(found.count("DOCS/xEFTOVER.TXT"));
  EXPECT_TRUE(found.at("DOCS/xEFTOVER.TXT").node->isDeleted);
  EXPECT_EQ(ReadProgress().lastName, u"xEFTOVER.TXT");
}

// A live file whose chain runs into a free entry, one whose chain loops, and
// a folder that names its own cluster: each is counted once, and the walk
// reads on past them.
TEST_F(CraftedImage, BrokenChainsAndLoopsAreCounted) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("BROKEN  TXT", kArchiveAttr, 5, 2000));
  volume.SetFat(5, 6);  // cluster 6 is free: the chain breaks there
  volume.PutRootEntry(1, ShortEntry("LOOP    TXT", kArchiveAttr, 8, 3000));
  volume.SetFat(8, 9);
  volume.SetFat(9, 8);
  volume.PutRootEntry(2, ShortEntry("DOCS", kFolderAttr, 10, 0));
  volume.Chain({10});
  volume.PutDotEntries(10, 0);
  volume.PutClusterEntry(10, 2, ShortEntry("SELF", kFolderAttr, 10, 0));
  volume.PutClusterEntry(10, 3, ShortEntry("KEPT    TXT", kArchiveAttr, 12, 5));
  volume.Chain({12});
  ASSERT_TRUE(Scan(volume.bytes()));
  EXPECT_EQ(LastEngineError().code, 0);
  // The 16 entries of the fixed root and the 14 of DOCS's one cluster after
  // its "." and "..".
  EXPECT_EQ(ScanDamageCount(kScanDamageRecordsRead), 30u);
  EXPECT_EQ(ScanDamageCount(kScanDamageBrokenChains), 1u);
  // LOOP.TXT's chain, and SELF naming the folder it lies in.
  EXPECT_EQ(ScanDamageCount(kScanDamageLoopsCut), 2u);
  EXPECT_EQ(ScanDamageCount(kScanDamageCorruptRecords), 0u);
  EXPECT_EQ(ScanDamageCount(kScanDamageUnreadableRecords), 0u);
  std::map<std::string, Found> found;
  Gather(TreeRoot()->firstChild, "", found);
  EXPECT_TRUE(found.count("DOCS/KEPT.TXT"));
  EXPECT_FALSE(found.count("DOCS/SELF"));

  // A clear starts the counts again.
  ASSERT_TRUE(Scan(FatVolumeBuilder().bytes()));
  EXPECT_EQ(ScanDamageCount(kScanDamageBrokenChains), 0u);
  EXPECT_EQ(ScanDamageCount(kScanDamageLoopsCut), 0u);
}

// ---- The deep pass of full scans --------------------------------------------

// Byte position of a cluster, from the boot sector of the image.
uint64_t ClusterOffset(const std::vector<uint8_t>& image, uint64_t cluster) {
  const uint64_t bytesPerSector = U16At(image.data(), kBsBytesPerSector);
  const uint64_t reserved = U16At(image.data(), kBsReservedSectors);
  const uint64_t fatCount = image[kBsFatCount];
  const uint64_t rootEntries = U16At(image.data(), kBsRootEntryCount);
  uint64_t sectorsPerFat = U16At(image.data(), kBsSectorsPerFat16);
  if (sectorsPerFat == 0) {
    sectorsPerFat = U16At(image.data(), kBsSectorsPerFat32) |
                    uint64_t{U16At(image.data(), kBsSectorsPerFat32 + 2)} << 16;
  }
  const uint64_t firstData =
      reserved + fatCount * sectorsPerFat + rootEntries * 32 / bytesPerSector;
  return (firstData + (cluster - 2) * image[kBsSectorsPerCluster]) *
         bytesPerSector;
}

std::string ShaOf(const uint8_t* data, size_t size) {
  return Sha256Hex(std::span<const uint8_t>(data, size));
}

uint8_t EntryGenuine(const ResultNode* node) {
  return static_cast<const FatEntry*>(node->entry)->isGenuine;
}

// The first extent of a node's entry (copied out of the packed records).
Extent FirstExtent(const ResultNode* node) {
  const ExtentItem* item =
      static_cast<const FatEntry*>(node->entry)->extents.firstExtent;
  return item == nullptr ? Extent{} : *item->extent;
}

// The tag value of a "shown=PATH" note.
std::string ShownTag(const ManifestItem& item) {
  static constexpr std::string_view kTag = "shown=";
  const size_t at = item.notes.find(kTag);
  if (at == std::string::npos) return {};
  const size_t end = item.notes.find(',', at);
  return item.notes.substr(at + kTag.size(), end == std::string::npos
                                                 ? std::string::npos
                                                 : end - at - kTag.size());
}

class FatReformatScan : public ::testing::TestWithParam<const char*> {};

// A volume made again by mkfs.fat: the full scan finds the old folders in
// the free clusters as placeholders (or by their names, when the entry that
// names them turns up) with their files as deleted files.
TEST_P(FatReformatScan, FullScanFindsTheOldFoldersInTheFreeClusters) {
  const std::string fixture = GetParam();
  const std::string image = FixtureImage(fixture).string();
  ASSERT_TRUE(ScanFat(image, 1));
  EXPECT_EQ(LastEngineError().code, 0);
  const std::vector<uint8_t> bytes = ReadFile(image);
  const uint64_t clusterBytes =
      uint64_t{U16At(bytes.data(), kBsBytesPerSector)} *
      bytes[kBsSectorsPerCluster];

  std::map<std::string, Found> found;
  Gather(TreeRoot()->firstChild, "", found);
  size_t shownItems = 0, shownFiles = 0;
  for (const ManifestItem& item : LoadManifest(fixture)) {
    SCOPED_TRACE(fixture + ": " + item.path);
    const std::string shown = ShownTag(item);
    if (shown.empty()) {
      EXPECT_TRUE(item.HasNote("lost"));
      continue;
    }
    ++shownItems;
    const auto it = found.find(shown);
    ASSERT_NE(it, found.end()) << "not found as " << shown;
    const Found& f = it->second;
    EXPECT_TRUE(f.node->isDeleted);
    EXPECT_EQ(f.node->isDirectory != 0, item.isDirectory);
    EXPECT_EQ(std::to_string(f.firstCluster), item.record);
    const bool placeholder =
        shown.substr(shown.rfind('/') + 1) == "Dir" + item.record;
    if (item.isDirectory) {
      // A placeholder carries the time of the scan, a named folder its own.
      if (!placeholder) {
        EXPECT_EQ(f.modified, item.mtime);
      }
      continue;
    }
    ++shownFiles;
    EXPECT_EQ(f.size, item.size);
    EXPECT_EQ(f.modified, item.mtime);
    // One guessed run from the first cluster, as long as the size needs.
    const uint64_t needed = (item.size + clusterBytes - 1) / clusterBytes;
    EXPECT_EQ(f.totalClusters, needed);
    EXPECT_EQ(f.freeClusters, needed);
    const Extent run = FirstExtent(f.node);
    EXPECT_EQ(run.clusterCount, needed);
    const uint64_t offset = ClusterOffset(bytes, run.startCluster);
    ASSERT_LE(offset + item.size, bytes.size());
    if (!item.HasNote("reused") && !item.HasNote("fragmented")) {
      EXPECT_EQ(ShaOf(bytes.data() + offset, item.size), item.sha256);
    }
  }
  // Nothing else: the unknown folder and what the pass found.
  EXPECT_EQ(found.size(), shownItems + 1);
  EXPECT_GT(shownFiles, 0u);
  const Progress progress = ReadProgress();
  EXPECT_EQ(progress.phase, 2);
  EXPECT_EQ(progress.files, shownFiles);
  EXPECT_LE(progress.position, progress.end);
}

// A quick scan never runs the deep pass: the re-made volume is empty.
TEST_P(FatReformatScan, QuickScanFindsOnlyTheEmptyRoot) {
  ASSERT_TRUE(ScanFat(FixtureImage(GetParam()).string(), 0));
  EXPECT_EQ(LastEngineError().code, 0);
  const ResultNode* root = TreeRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(uint64_t{root->childCount}, 1u);
  EXPECT_EQ(root->firstChild->isListed, 0);  // the hidden unknown folder
  EXPECT_EQ(ReadProgress().phase, 1);
}

INSTANTIATE_TEST_SUITE_P(FatApi, FatReformatScan,
                         ::testing::Values("fat16-reformat", "fat32-reformat"));

// A deleted folder listed by the first pass: the deep pass hangs its
// subfolder, whose first cluster is free, under it through its ".." entry,
// then reads the folder's own first cluster, which names the subfolder and
// holds the file that lay directly in the folder.
TEST_P(FatFixtureScan, FullScanReadsTheDeletedFolderAndItsSubfolder) {
  const std::string fixture = GetParam();
  const std::string image = FixtureImage(fixture).string();
  ASSERT_TRUE(ScanFat(image, 1));
  EXPECT_EQ(LastEngineError().code, 0);
  std::map<std::string, const ManifestItem*> byPath;
  const std::vector<ManifestItem> manifest = LoadManifest(fixture);
  for (const ManifestItem& item : manifest) byPath[item.path] = &item;

  std::map<std::string, Found> found;
  Gather(TreeRoot()->firstChild, "", found);
  const ManifestItem& sub = *byPath.at("Old Stuff/Sub Folder");
  ASSERT_TRUE(found.count(sub.path));
  EXPECT_EQ(EntryGenuine(found.at(sub.path).node), 1);
  EXPECT_EQ(std::to_string(found.at(sub.path).firstCluster), sub.record);
  EXPECT_EQ(found.at(sub.path).modified, sub.mtime);
  EXPECT_FALSE(found.count("Old Stuff/Dir" + sub.record));

  const std::vector<uint8_t> bytes = ReadFile(image);
  for (const char* path :
       {"Old Stuff/Sub Folder/Data file.bin", "Old Stuff/Letter to Bob.txt"}) {
    SCOPED_TRACE(path);
    const ManifestItem& item = *byPath.at(path);
    ASSERT_TRUE(found.count(path));
    const Found& file = found.at(path);
    EXPECT_TRUE(file.node->isDeleted);
    EXPECT_EQ(file.size, item.size);
    EXPECT_EQ(file.modified, item.mtime);
    EXPECT_EQ(std::to_string(file.firstCluster), item.record);
    const uint64_t offset = ClusterOffset(bytes, file.firstCluster);
    ASSERT_LE(offset + item.size, bytes.size());
    EXPECT_EQ(ShaOf(bytes.data() + offset, item.size), item.sha256);
  }
  // Nothing of the deleted tree is left for the unknown folder.
  EXPECT_FALSE(found.count("$Unknow Folder"));
  EXPECT_EQ(ReadProgress().phase, 2);
}

// Full scans give the same tree however often they run (Unformatting Scans
// on FAT start the same scan).
TEST(FatApi, FullScansGiveTheSameTree) {
  const std::string image = FixtureImage("fat16-reformat").string();
  std::map<std::string, Found> first, second;
  ASSERT_TRUE(ScanFat(image, 1));
  Gather(TreeRoot()->firstChild, "", first);
  ASSERT_TRUE(ScanFat(image, 1));
  Gather(TreeRoot()->firstChild, "", second);
  ASSERT_EQ(first.size(), second.size());
  for (auto a = first.begin(), b = second.begin(); a != first.end(); ++a, ++b) {
    EXPECT_EQ(a->first, b->first);
    EXPECT_EQ(a->second.firstCluster, b->second.firstCluster);
    EXPECT_EQ(a->second.totalClusters, b->second.totalClusters);
  }
}

// A cut image: the clusters past the cut cannot be read; the pass reads all
// the others, the scan ends with 2820 and the tree keeps what was found.
TEST_F(CraftedImage, CutImageEndsTheFullScanWith2820AndKeepsTheTree) {
  std::vector<uint8_t> bytes =
      ReadFile(FixtureImage("fat16-reformat").string());
  bytes.resize(bytes.size() / 2 + 100);
  const auto path = dir_.path() / "cut.img";
  WriteFile(path, bytes);
  ASSERT_TRUE(ScanFat(path.string(), 1));
  const EngineError error = LastEngineError();
  EXPECT_EQ(error.code, 2820);
  EXPECT_EQ(error.text, "Is not NTFS partition or The partition is Error!");
  std::map<std::string, Found> found;
  Gather(TreeRoot()->firstChild, "", found);
  EXPECT_TRUE(found.count("$Unknow Folder/Dir2/budget 2021.txt"));
  EXPECT_TRUE(found.count("$Unknow Folder/Old/song list.txt"));
  EXPECT_EQ(ReadProgress().phase, 2);
}

// ---- Fragmented deleted files and deleted folders ---------------------------

// The bytes of a file read from the image through the extents the scan gave
// it, cut to its size; what a save writes.
std::vector<uint8_t> ExtentBytes(const std::vector<uint8_t>& image,
                                 const ResultNode* node, uint64_t size) {
  const uint64_t clusterBytes =
      uint64_t{U16At(image.data(), kBsBytesPerSector)} *
      image[kBsSectorsPerCluster];
  std::vector<uint8_t> bytes;
  for (const ExtentItem* item =
           static_cast<const FatEntry*>(node->entry)->extents.firstExtent;
       item != nullptr && bytes.size() < size; item = item->next) {
    const Extent run = *item->extent;
    if (run.clusterCount == 0) continue;
    const uint64_t offset = ClusterOffset(image, run.startCluster);
    const uint64_t length = std::min<uint64_t>(run.clusterCount * clusterBytes,
                                               size - bytes.size());
    if (offset + length > image.size()) break;
    bytes.insert(bytes.end(), image.begin() + ptrdiff_t(offset),
                 image.begin() + ptrdiff_t(offset + length));
  }
  return bytes;
}

struct FixtureScanCase {
  const char* fixture;
  uint8_t deepScan;
};
void PrintTo(const FixtureScanCase& c, std::ostream* os) {
  *os << c.fixture << (c.deepScan ? " full" : " quick");
}

class FatRecoveredRunsTest : public ::testing::TestWithParam<FixtureScanCase> {
};

// Deleted files whose fragments lie between live files (fat16-fragments),
// and the files of deleted folder trees whose entries carry creation 10 ms
// units of 100 and more in a FAT32 volume whose root is at cluster 9
// (fat32-deleted-folders): Quick and Full Scans list each item once at its
// path, and each deleted file's runs hold its bytes.
TEST_P(FatRecoveredRunsTest, EveryItemListedOnceWithItsBytes) {
  const FixtureScanCase c = GetParam();
  const std::string image = FixtureImage(c.fixture).string();
  ASSERT_TRUE(ScanFat(image, c.deepScan));
  EXPECT_EQ(LastEngineError().code, 0);
  std::map<std::string, Found> found;
  Gather(TreeRoot()->firstChild, "", found);
  const std::vector<uint8_t> bytes = ReadFile(image);

  std::map<std::string, std::string> shownPath;
  size_t exact = 0, deletedFiles = 0;
  for (const ManifestItem& item : LoadManifest(c.fixture)) {
    SCOPED_TRACE(item.path);
    const size_t slash = item.path.rfind('/');
    const std::string shown =
        slash == std::string::npos
            ? ShownName(item)
            : shownPath.at(item.path.substr(0, slash)) + "/" + ShownName(item);
    shownPath[item.path] = shown;
    const auto it = found.find(shown);
    ASSERT_NE(it, found.end()) << "not found as " << shown;
    EXPECT_EQ(it->second.node->isDeleted != 0, item.deleted);
    if (item.isDirectory || !item.deleted || item.HasNote("filler")) continue;
    ++deletedFiles;
    const std::vector<uint8_t> data =
        ExtentBytes(bytes, it->second.node, item.size);
    const bool same = ShaOf(data.data(), data.size()) == item.sha256;
    // Fragments around spacers deleted since cannot be told from them.
    EXPECT_EQ(same, !item.HasNote("reused-fragments"));
    if (same) ++exact;
    // Every cluster the guess took is free.
    EXPECT_EQ(it->second.freeClusters, it->second.totalClusters);
  }
  EXPECT_GT(deletedFiles, 0u);
  // Nothing else is listed: no item twice, no stray entries.
  EXPECT_EQ(found.size(), shownPath.size());
  std::cout << c.fixture << (c.deepScan ? " full" : " quick") << ": " << exact
            << " of " << deletedFiles << " deleted files byte-exact\n";
}

INSTANTIATE_TEST_SUITE_P(
    FatApi, FatRecoveredRunsTest,
    ::testing::Values(FixtureScanCase{"fat16-fragments", 0},
                      FixtureScanCase{"fat16-fragments", 1},
                      FixtureScanCase{"fat32-deleted-folders", 0},
                      FixtureScanCase{"fat32-deleted-folders", 1}));

// The fixture's deleted folders' entries, their dot entries included, carry
// creation 10 ms units of 100 and more, as Windows and Linux write them.
TEST(FatApi, DeletedFoldersFixtureHasCreationTenMsOf100AndMore) {
  const std::vector<uint8_t> bytes =
      ReadFile(FixtureImage("fat32-deleted-folders").string());
  size_t folders = 0;
  for (const ManifestItem& item : LoadManifest("fat32-deleted-folders")) {
    if (!item.isDirectory || !item.deleted) continue;
    SCOPED_TRACE(item.path);
    const uint64_t cluster = ClusterOffset(bytes, std::stoull(item.record));
    for (size_t entry = 0; entry < 2; ++entry) {
      EXPECT_GE(bytes[cluster + entry * 32 + kDeCreateTenMs], 100);
    }
    ++folders;
  }
  // The fixture exists for its deleted folders: without any the check
  // above would pass on nothing.
  EXPECT_GT(folders, 0u);
}

// ---- Damaged boot sectors that once made the scan walk billions ------------

// A FAT16 image of 1 KiB whose boot sector claims 1 byte per sector and
// 0xFFFFFFFF sectors, with one deleted root entry at cluster 2 of 0xF0000000
// bytes: the guess counted some four billion FAT entries, listed the file as
// fully recoverable, and a save wrote 3.75 GB of zeros.
std::vector<uint8_t> HugeClaimImage(uint16_t bytesPerSector) {
  // Built with 512-byte sectors; the field is set afterwards.
  // Boot sector, FAT, root directory and one cluster of 512 bytes.
  FatVolumeBuilder volume({.totalSectors = 4});
  std::vector<uint8_t> bytes = volume.bytes();
  PutU16(bytes, kBsBytesPerSector, bytesPerSector);
  PutU16(bytes, kBsTotalSectors16, 0);
  PutU32(bytes, kBsTotalSectors32, 0xFFFFFFFF);
  PutU16(bytes, kBsRootEntryCount, 16);
  std::vector<uint8_t> entry = ShortEntry(
      "\xE5"
      "UGE    BIN",
      kArchiveAttr, 2, 0xF0000000);
  // The root directory follows the boot sector and one FAT sector.
  std::copy(entry.begin(), entry.end(), bytes.begin() + 2 * 512);
  return bytes;
}

TEST_F(CraftedImage, OneBytePerSectorWithAHugeTotalIsNotFat) {
  std::vector<uint8_t> bytes = HugeClaimImage(512);
  bytes.resize(1024);
  PutU16(bytes, kBsBytesPerSector, 1);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(Scan(bytes));
  EXPECT_EQ(LastEngineError().code, 2815);
  EXPECT_EQ(TreeRoot(), nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

// With a sector size FAT allows, the FAT of one sector bounds the volume to
// 254 clusters: the deleted file cannot fit and is dropped, and no run past
// the source is listed.
TEST_F(CraftedImage, HugeTotalOnASmallImageListsNoRunPastTheSource) {
  ASSERT_TRUE(Scan(HugeClaimImage(512)));
  EXPECT_EQ(LastEngineError().code, 0);
  std::map<std::string, Found> found;
  Gather(TreeRoot()->firstChild, "", found);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(ReadProgress().end, 256u);  // 254 clusters and the reserved two
}

// A FAT32 root directory at cluster 9, as its boot sector says; a field that
// names no cluster falls back to cluster 2, where formatters put it.
TEST_F(CraftedImage, Fat32RootFolderComesFromTheRootClusterField) {
  for (const uint32_t field : {9u, 0u}) {
    SCOPED_TRACE(field);
    const uint32_t root = field == 0 ? 2 : field;
    FatVolumeBuilder volume(
        {.typeText = "FAT32   ", .rootEntryCount = 0, .totalSectors = 200});
    PutU32(volume.bytes(), kBsRootCluster32, field);
    volume.SetFat(2, 0);
    volume.Chain({root});
    volume.PutClusterEntry(root, 0,
                           ShortEntry("ROOTFILETXT", kArchiveAttr, 20, 5));
    volume.Chain({20});
    ASSERT_TRUE(Scan(volume.bytes()));
    std::map<std::string, Found> found;
    Gather(TreeRoot()->firstChild, "", found);
    EXPECT_TRUE(found.count("ROOTFILE.TXT"));
  }
}

// A deleted folder's files were listed by Full Scans alone; a Quick Scan
// lists them, and a Full Scan does not list them again.
TEST_F(CraftedImage, QuickScanListsTheFilesOfDeletedFolders) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("\xE5"
                                    "RIP",
                                    kFolderAttr, 5, 0));
  volume.PutDotEntries(5, 0);
  std::vector<uint8_t> photo = ShortEntry(
      "\xE5"
      "EACH   JPG",
      kArchiveAttr, 6, 700);
  PutU8(photo, kDeCreateTenMs, 150);
  volume.PutClusterEntry(5, 2, photo);
  for (const uint8_t deepScan : {0, 1}) {
    SCOPED_TRACE(int{deepScan});
    const auto path = dir_.path() / "crafted.img";
    WriteFile(path, volume.bytes());
    ASSERT_TRUE(ScanFat(path.string(), deepScan));
    std::map<std::string, Found> found;
    Gather(TreeRoot()->firstChild, "", found);
    EXPECT_TRUE(found.count("xRIP/xEACH.JPG"));
    EXPECT_EQ(found.size(), 2u);
  }
}

}  // namespace
