// The deep pass over free clusters on volumes built byte by byte: folder
// starts, placeholders and where they hang, clusters of file data, names
// that turn up later, failed reads, stops and the pending long name.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/fat/allocation_table.h"
#include "engine/fat/deep_scan.h"
#include "engine/fat/directory_walk.h"
#include "tests/fat_volume_builder.h"
#include "tests/fat_walk_support.h"

namespace undel::fat {
namespace {

using namespace undel::testing;

// A volume in memory whose reads fail at chosen byte offsets, as a bad
// sector or a cut image makes them fail. Counts the reads at each offset.
class FailingSource final : public SectorSource {
 public:
  explicit FailingSource(std::span<const std::byte> bytes) : memory_(bytes) {}
  bool ReadAt(uint64_t offset, std::span<std::byte> buffer) override {
    ++readsAt[offset];
    if (failAt.count(offset) != 0) return false;
    return memory_.ReadAt(offset, buffer);
  }
  uint64_t SizeInBytes() const override { return memory_.SizeInBytes(); }
  std::set<uint64_t> failAt;
  std::map<uint64_t, int> readsAt;

 private:
  MemorySectorSource memory_;
};

std::vector<std::u16string> ChildNames(const ResultNode* node) {
  std::vector<std::u16string> names;
  for (const ResultNode* c = node->firstChild; c; c = c->nextSibling) {
    names.push_back(NameOf(c));
  }
  return names;
}

uint16_t U16At(const uint8_t* bytes, size_t offset) {
  return uint16_t(bytes[offset] | (bytes[offset + 1] << 8));
}

// A FAT16 volume of 200 sectors: clusters 2 to 198 of 512 bytes.
FatLayout DeepLayout() { return FatLayout{.totalSectors = 200}; }

// Runs the first pass and then the deep pass over a volume in memory, as a
// full scan does.
class DeepRun {
 public:
  explicit DeepRun(const std::vector<uint8_t>& image,
                   const std::set<uint64_t>& failAt = {},
                   uint64_t stopAfterPolls = UINT64_MAX)
      : source_(AsBytes(image)) {
    source_.failAt = failAt;
    geometry_ = *ParseFatBootSector(
        std::span<const std::byte, kBootSectorSize>(AsBytes(image).first(512)));
    EXPECT_TRUE(LoadFat(geometry_, source_, tables_, [] { return false; }));
    walk_.emplace(geometry_, tables_, results_, source_, reporter);
    EXPECT_TRUE(walk_->WalkRootDirectory(u"ROOT"));
    EXPECT_TRUE(walk_->WalkRootFolders());
    firstPassPosition = reporter.position;
    firstPassReads_ = source_.readsAt;
    if (stopAfterPolls != UINT64_MAX) {
      reporter.stopAfterPolls = reporter.polls + stopAfterPolls;
    }
    deep_.emplace(geometry_, tables_, results_, source_, reporter,
                  walk_->nodes());
    passResult = deep_->DeepScanFreeClusters();
  }
  const ResultNode* root() const { return walk_->rootNode(); }
  const ResultNode* unknown() const { return walk_->unknownFolder(); }
  const ClusterTables& tables() const { return tables_; }
  const ResultTree& tree() const { return results_.tree(); }
  int ReadsAt(uint64_t offset) const {
    const auto it = source_.readsAt.find(offset);
    return it == source_.readsAt.end() ? 0 : it->second;
  }
  // Reads the deep pass made at `offset`.
  int DeepReadsAt(uint64_t offset) const {
    const auto it = firstPassReads_.find(offset);
    return ReadsAt(offset) - (it == firstPassReads_.end() ? 0 : it->second);
  }
  DeepScan& deep() { return *deep_; }

  RecordingReporter reporter;
  uint64_t firstPassPosition = 0;
  bool passResult = false;

 private:
  FailingSource source_;
  std::map<uint64_t, int> firstPassReads_;
  FatGeometry geometry_;
  ClusterTables tables_;
  ResultTreeStore results_{kFatEntryKind};
  std::optional<DirectoryWalk> walk_;
  std::optional<DeepScan> deep_;
};

// ---- IsFolderStart ----------------------------------------------------------

struct StartCase {
  const char* label;
  uint32_t dotCluster;
  uint32_t dotDotCluster;
  bool withDots;
  bool starts;
};

class FolderStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(FolderStartTest, ReadsTheDotEntries) {
  const StartCase& c = GetParam();
  FatVolumeBuilder volume(DeepLayout());
  const FatGeometry geometry =
      *ParseFatBootSector(std::span<const std::byte, kBootSectorSize>(
          AsBytes(volume.bytes()).first(512)));
  std::vector<uint8_t> cluster(512, 0);
  const std::vector<uint8_t> first =
      c.withDots ? ShortEntry(".", kFolderAttr, c.dotCluster, 0)
                 : ShortEntry("PLAN    TXT", kArchiveAttr, c.dotCluster, 10);
  const std::vector<uint8_t> second =
      c.withDots ? ShortEntry("..", kFolderAttr, c.dotDotCluster, 0)
                 : ShortEntry("NOTE    TXT", kArchiveAttr, c.dotDotCluster, 10);
  std::copy(first.begin(), first.end(), cluster.begin());
  std::copy(second.begin(), second.end(), cluster.begin() + 32);

  const FolderStart start = IsFolderStart(AsBytes(cluster), geometry);
  EXPECT_EQ(start.starts, c.starts);
  // The index is entry 0's cluster whatever kind of entry it is.
  EXPECT_EQ(start.index, c.dotCluster);
  if (c.starts) {
    EXPECT_EQ(start.parent, c.dotDotCluster);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FatDeepScan, FolderStartTest,
    ::testing::Values(
        StartCase{"InTheRoot", 40, 0, true, true},
        StartCase{"BelowAFolder", 40, 10, true, true},
        StartCase{"LastCluster", 198, 197, true, true},
        // A first cluster past the last cluster (198) is no folder start.
        StartCase{"SelfPastTheEnd", 199, 0, true, false},
        StartCase{"ParentPastTheEnd", 40, 199, true, false},
        StartCase{"HighWordSet", 0x10028, 0, true, false},
        StartCase{"LaterClusterOfAFolder", 55, 56, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FatDeepScan, ClusterTooSmallForTwoEntriesStartsNothing) {
  FatVolumeBuilder volume(DeepLayout());
  const FatGeometry geometry =
      *ParseFatBootSector(std::span<const std::byte, kBootSectorSize>(
          AsBytes(volume.bytes()).first(512)));
  const std::vector<uint8_t> dot = ShortEntry(".", kFolderAttr, 40, 0);
  EXPECT_FALSE(IsFolderStart(AsBytes(dot), geometry).starts);
  EXPECT_EQ(IsFolderStart(AsBytes(dot), geometry).index, 40u);
  EXPECT_EQ(IsFolderStart({}, geometry).index, 0u);
}

// ---- Placeholders -----------------------------------------------------------

TEST(FatDeepScan, LostFolderOfTheRootBecomesAPlaceholderInTheUnknownFolder) {
  FatVolumeBuilder volume(DeepLayout());
  volume.PutDotEntries(40, 0);
  const auto report = LongNamedEntry(u"Annual report.doc", "ANNUAL~1DOC",
                                     kArchiveAttr, 41, 1200);
  for (size_t i = 0; i < report.size(); ++i) {
    volume.PutClusterEntry(40, 2 + i, report[i]);
  }
  DeepRun run(volume.bytes());
  EXPECT_TRUE(run.passResult);

  // ".." names cluster 0: no folder to hang it under.
  const ResultNode* placeholder = Child(run.unknown(), u"Dir40");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_TRUE(placeholder->isDirectory);
  EXPECT_TRUE(placeholder->isDeleted);
  EXPECT_EQ(EntryOf(placeholder).isGenuine, 0);
  EXPECT_EQ(View(EntryOf(placeholder).shortName), u"");
  EXPECT_EQ(run.tables().folderByCluster()[40], placeholder);

  // Its file is deleted and gets one guessed run from its first cluster.
  const ResultNode* file = Child(placeholder, u"Annual report.doc");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->isDeleted);
  const ExtentList& extents = EntryOf(file).extents;
  EXPECT_EQ(uint64_t{extents.extentCount}, 1u);
  EXPECT_EQ(uint64_t{extents.firstExtent->extent->startCluster}, 41u);
  EXPECT_EQ(uint64_t{extents.firstExtent->extent->clusterCount}, 3u);
  EXPECT_EQ(uint64_t{extents.totalClusters}, 3u);
  EXPECT_EQ(uint64_t{extents.freeClusters}, 3u);
  EXPECT_TRUE(run.unknown()->holdsDeleted);
  EXPECT_EQ(run.reporter.files, 1u);
}

TEST(FatDeepScan, PlaceholderHangsUnderTheListedFolderItsDotDotNames) {
  FatVolumeBuilder volume(DeepLayout());
  volume.PutRootEntry(0, ShortEntry("PROJECTS", kFolderAttr, 10, 0));
  volume.PutDotEntries(10, 0);
  volume.Chain({10});
  volume.PutDotEntries(40, 10);
  volume.PutClusterEntry(40, 2, ShortEntry("PLAN    TXT", kArchiveAttr, 41, 9));
  DeepRun run(volume.bytes());
  EXPECT_TRUE(run.passResult);

  const ResultNode* projects = Child(run.root(), u"PROJECTS");
  ASSERT_NE(projects, nullptr);
  EXPECT_FALSE(projects->isDeleted);
  EXPECT_EQ(ChildNames(projects), std::vector<std::u16string>{u"Dir40"});
  EXPECT_EQ(ChildNames(Child(projects, u"Dir40")),
            std::vector<std::u16string>{u"PLAN.TXT"});
  // A file below a placeholder is deleted even below a live folder.
  EXPECT_TRUE(Child(Child(projects, u"Dir40"), u"PLAN.TXT")->isDeleted);
  EXPECT_EQ(uint64_t{run.unknown()->childCount}, 0u);
}

TEST(FatDeepScan, PlaceholderTakesTheNameOfItsFolderEntryFoundLater) {
  FatVolumeBuilder volume(DeepLayout());
  // Cluster 20 is a lost folder below the lost folder of cluster 30, which
  // names it "ARCHIVE" only after the pass has read cluster 20.
  volume.PutDotEntries(20, 30);
  volume.PutClusterEntry(20, 2, ShortEntry("OLD     TXT", kArchiveAttr, 21, 9));
  volume.PutDotEntries(30, 0);
  volume.PutClusterEntry(30, 2, ShortEntry("ARCHIVE", kFolderAttr, 20, 0));
  DeepRun run(volume.bytes());
  EXPECT_TRUE(run.passResult);

  // It keeps its place under the unknown folder.
  EXPECT_EQ(ChildNames(run.unknown()),
            (std::vector<std::u16string>{u"ARCHIVE", u"Dir30"}));
  const ResultNode* archive = Child(run.unknown(), u"ARCHIVE");
  EXPECT_EQ(EntryOf(archive).isGenuine, 1);
  EXPECT_EQ(EntryOf(archive).dirEntry[kDeName], 'A');
  EXPECT_EQ(ChildNames(archive), std::vector<std::u16string>{u"OLD.TXT"});
  // The folder that named it stays, empty, because it began a folder.
  EXPECT_EQ(uint64_t{Child(run.unknown(), u"Dir30")->childCount}, 0u);
}

TEST(FatDeepScan, FolderNamedBeforeItsClusterIsReadIsReadAsADeletedFolder) {
  FatVolumeBuilder volume(DeepLayout());
  volume.PutDotEntries(30, 0);
  volume.PutClusterEntry(30, 2, ShortEntry("ARCHIVE", kFolderAttr, 50, 0));
  volume.PutDotEntries(50, 30);
  volume.PutClusterEntry(50, 2, ShortEntry("INSIDE  TXT", kArchiveAttr, 51, 9));
  DeepRun run(volume.bytes());
  EXPECT_TRUE(run.passResult);
  const ResultNode* dir30 = Child(run.unknown(), u"Dir30");
  ASSERT_NE(dir30, nullptr);
  ASSERT_EQ(ChildNames(dir30), std::vector<std::u16string>{u"ARCHIVE"});
  // The entry marked cluster 50 as visited, so the pass over free clusters
  // skips it; it is read afterwards as the deleted folder's first cluster.
  const ResultNode* archive = Child(dir30, u"ARCHIVE");
  EXPECT_TRUE(archive->isDeleted);
  ASSERT_EQ(ChildNames(archive), std::vector<std::u16string>{u"INSIDE.TXT"});
  EXPECT_TRUE(archive->firstChild->isDeleted);
  EXPECT_EQ(run.reporter.files, 1u);
}

TEST(FatDeepScan, ClustersOfFileDataOrZerosLeaveNoPlaceholder) {
  FatVolumeBuilder volume(DeepLayout());
  // Text, then bytes that read as entries with a valid cluster but a size
  // beyond the data area, then a cluster of zeros (cluster 62).
  const std::string text =
      "It was a bright cold day in April, and the clocks were striking "
      "thirteen. ";
  for (size_t i = 0; i < 512; ++i) {
    volume.bytes()[volume.layout().ClusterOffset(60) + i] =
        uint8_t(text[i % text.size()]);
  }
  for (size_t i = 0; i < 16; ++i) {
    volume.PutClusterEntry(
        61, i, ShortEntry("DATA    BIN", kArchiveAttr, 5, 0xF0000000));
  }
  const std::vector<uint8_t> image = volume.bytes();
  DeepRun run(image);
  EXPECT_TRUE(run.passResult);
  EXPECT_EQ(uint64_t{run.unknown()->childCount}, 0u);
  EXPECT_EQ(run.tables().folderByCluster()[60], nullptr);
  EXPECT_EQ(run.tables().folderByCluster()[61], nullptr);
  // Root and unknown folder only: nothing was made and removed again.
  EXPECT_EQ(uint64_t{run.tree().nodeCount}, 2u);
}

TEST(FatDeepScan, PlaceholderMadeForAClusterOfEntriesWithoutDots) {
  FatVolumeBuilder volume(DeepLayout());
  // The second cluster of a lost folder: its entries but no dot entries.
  volume.PutClusterEntry(70, 0, ShortEntry("LATE    TXT", kArchiveAttr, 71, 9));
  DeepRun run(volume.bytes());
  const ResultNode* dir70 = Child(run.unknown(), u"Dir70");
  ASSERT_NE(dir70, nullptr);
  EXPECT_EQ(ChildNames(dir70), std::vector<std::u16string>{u"LATE.TXT"});
}

TEST(FatDeepScan, PlaceholderEntryHoldsTheClusterInBothWords) {
  FatVolumeBuilder volume(DeepLayout());
  DeepRun run(volume.bytes());
  const ResultNode* node = run.deep().MakePlaceholderFolder(0x12345);
  const FatEntry& entry = EntryOf(node);
  EXPECT_EQ(View(entry.longName), u"Dir74565");
  const ResultNode* parent = node->parent;
  EXPECT_EQ(parent, run.unknown());
  for (size_t i = 0; i < 11; ++i) EXPECT_EQ(entry.dirEntry[kDeName + i], ' ');
  EXPECT_EQ(entry.dirEntry[kDeAttributes], kFolderAttr);
  EXPECT_EQ(entry.dirEntry[kDeCaseFlags], 0);
  EXPECT_EQ(entry.dirEntry[kDeCreateTenMs], 0);
  EXPECT_EQ(U16At(entry.dirEntry, kDeClusterHigh), 0x1u);
  EXPECT_EQ(U16At(entry.dirEntry, kDeClusterLow), 0x2345u);
  EXPECT_EQ(U16At(entry.dirEntry, kDeAccessDate), 0u);
  EXPECT_EQ(U16At(entry.dirEntry, kDeWriteDate),
            U16At(entry.dirEntry, kDeCreateDate));
  EXPECT_NE(U16At(entry.dirEntry, kDeWriteDate), 0u);
  uint32_t size = 0;
  std::memcpy(&size, entry.dirEntry + kDeSize, sizeof size);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(uint64_t{entry.extents.extentCount}, 1u);
  EXPECT_EQ(uint64_t{entry.extents.firstExtent->extent->startCluster},
            0x12345u);
  EXPECT_EQ(uint64_t{entry.extents.firstExtent->extent->clusterCount}, 0u);
  EXPECT_EQ(uint64_t{entry.extents.totalClusters}, 0u);
}

// ---- What the pass reads ----------------------------------------------------

TEST(FatDeepScan, ReadsOnlyFreeUnvisitedClustersAndCountsThem) {
  FatVolumeBuilder volume(DeepLayout());
  volume.PutRootEntry(0, ShortEntry("LIVE    TXT", kArchiveAttr, 40, 600));
  volume.Chain({40, 41});
  // A lost folder start in a used cluster is not read.
  volume.PutDotEntries(41, 0);
  volume.PutClusterEntry(41, 2, ShortEntry("HIDDEN  TXT", kArchiveAttr, 42, 9));
  DeepRun run(volume.bytes());
  EXPECT_EQ(uint64_t{run.unknown()->childCount}, 0u);
  // 197 data clusters, 2 used: 195 read, each counted once.
  EXPECT_EQ(run.reporter.position - run.firstPassPosition, 195u);
  EXPECT_EQ(run.tables().clusterSeen()[100], 1);
}

TEST(FatDeepScan, FailedReadFailsThePassButTheRestIsScanned) {
  FatVolumeBuilder volume(DeepLayout());
  volume.PutDotEntries(40, 0);
  volume.PutClusterEntry(40, 2, ShortEntry("FIRST   TXT", kArchiveAttr, 50, 9));
  volume.PutDotEntries(90, 0);
  volume.PutClusterEntry(90, 2, ShortEntry("LATER   TXT", kArchiveAttr, 91, 9));
  DeepRun run(volume.bytes(), {volume.layout().ClusterOffset(41)});
  EXPECT_FALSE(run.passResult);
  // The cluster that failed stays unmarked and its buffer, which still
  // held cluster 40, is not taken for it.
  EXPECT_EQ(run.tables().clusterSeen()[41], 0);
  EXPECT_EQ(ChildNames(run.unknown()),
            (std::vector<std::u16string>{u"Dir40", u"Dir90"}));
  EXPECT_EQ(uint64_t{Child(run.unknown(), u"Dir40")->childCount}, 1u);
}

TEST(FatDeepScan, CutImageFailsThePassAfterScanningWhatIsThere) {
  FatVolumeBuilder volume(DeepLayout());
  volume.PutDotEntries(40, 0);
  volume.PutClusterEntry(40, 2, ShortEntry("FIRST   TXT", kArchiveAttr, 50, 9));
  std::vector<uint8_t> image = volume.bytes();
  // Cut in the middle of cluster 100.
  image.resize(volume.layout().ClusterOffset(100) + 200);
  DeepRun run(image);
  EXPECT_FALSE(run.passResult);
  EXPECT_NE(Child(run.unknown(), u"Dir40"), nullptr);
  EXPECT_EQ(run.tables().clusterSeen()[99], 1);
  EXPECT_EQ(run.tables().clusterSeen()[100], 0);
}

TEST(FatDeepScan, StopEndsThePassAtOnce) {
  FatVolumeBuilder volume(DeepLayout());
  volume.PutDotEntries(40, 0);
  DeepRun run(volume.bytes(), {}, 5);
  EXPECT_FALSE(run.passResult);
  EXPECT_EQ(run.tables().clusterSeen()[40], 0);
}

TEST(FatDeepScan, LongNamePiecesCarryOverToTheNextCluster) {
  FatVolumeBuilder volume(DeepLayout());
  const auto entries =
      LongNamedEntry(u"Continued name.txt", "CONTIN~1TXT", kArchiveAttr, 60, 9);
  ASSERT_EQ(entries.size(), 3u);
  // The pieces end cluster 44; the short entry begins cluster 45.
  volume.PutDotEntries(44, 0);
  volume.PutClusterEntry(44, 14, entries[0]);
  volume.PutClusterEntry(44, 15, entries[1]);
  volume.PutClusterEntry(45, 0, entries[2]);
  DeepRun run(volume.bytes());
  EXPECT_EQ(ChildNames(Child(run.unknown(), u"Dir45")),
            std::vector<std::u16string>{u"Continued name.txt"});
}

TEST(FatDeepScan, PendingLongNameKeepsOnlyTheLongestNameAFatVolumeHolds) {
  FatVolumeBuilder volume(DeepLayout());
  // Eighty pieces over five clusters, then a short entry: the name is made
  // of the twenty pieces read last.
  const std::u16string units(13, u'a');
  for (uint32_t n = 0; n < 80; ++n) {
    volume.PutClusterEntry(40 + n / 16, n % 16,
                           LongNamePiece(uint8_t(n + 1), units, 0));
  }
  volume.PutClusterEntry(45, 0, ShortEntry("LONG    TXT", kArchiveAttr, 60, 9));
  DeepRun run(volume.bytes());
  const ResultNode* dir45 = Child(run.unknown(), u"Dir45");
  ASSERT_NE(dir45, nullptr);
  ASSERT_EQ(uint64_t{dir45->childCount}, 1u);
  EXPECT_EQ(NameOf(dir45->firstChild).size(), 20u * 13u);
}

// Entries of a cluster that begins with "." and ".." belong to a folder: up
// to its end marker they get the checks of any deleted entry (10 ms units of
// 100 and more, no access date, lower-case marks all pass); after it, the
// checks of leftovers.
TEST(FatDeepScan, EntriesOfAFolderClusterGetTheOrdinaryChecks) {
  FatVolumeBuilder volume(DeepLayout());
  volume.PutDotEntries(50, 0);
  std::vector<uint8_t> photo = ShortEntry(
      "\xE5"
      "HOTO   JPG",
      kArchiveAttr, 51, 100);
  PutU8(photo, kDeCreateTenMs, 150);
  PutU16(photo, kDeAccessDate, 0);
  PutU8(photo, kDeCaseFlags, 0x18);
  volume.PutClusterEntry(50, 2, photo);
  std::vector<uint8_t> odd = ShortEntry("ODD     TXT", kArchiveAttr, 52, 10);
  PutU8(odd, kDeCaseFlags, 0x01);  // a bit only the leftover check refuses
  volume.PutClusterEntry(50, 3, odd);
  // Entry 4 is the end marker; a leftover after it with 200 10 ms units.
  std::vector<uint8_t> late = ShortEntry("LATE    TXT", kArchiveAttr, 53, 10);
  PutU8(late, kDeCreateTenMs, 200);
  volume.PutClusterEntry(50, 5, late);
  DeepRun run(volume.bytes());
  const ResultNode* folder = Child(run.unknown(), u"Dir50");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(ChildNames(folder),
            (std::vector<std::u16string>{u"xhoto.jpg", u"ODD.TXT"}));
}

// A cluster that begins no folder is mostly file data: an entry read from it
// that carries a date after the scan is noise (photo data gives dates up to
// 2107), while one with a sensible date is kept.
TEST(FatDeepScan, StrayEntryDatedAfterTheScanIsNoise) {
  FatVolumeBuilder volume(DeepLayout());
  std::vector<uint8_t> future = ShortEntry(
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xB3\xB3\xB3",
      kArchiveAttr, 61, 100);
  PutU16(future, kDeWriteDate, ((2107 - 1980) << 9) | (3 << 5) | 14);
  volume.PutClusterEntry(60, 0, future);
  volume.PutClusterEntry(70, 0, future);
  volume.PutClusterEntry(70, 1, ShortEntry("REAL    TXT", kArchiveAttr, 71, 9));
  DeepRun run(volume.bytes());
  EXPECT_EQ(Child(run.unknown(), u"Dir60"), nullptr);
  const ResultNode* kept = Child(run.unknown(), u"Dir70");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(ChildNames(kept), std::vector<std::u16string>{u"REAL.TXT"});
}

// ---- Deleted folders -------------------------------------------------------

// The bytes of a file's guessed run, cut to its size.
std::vector<uint8_t> RunBytes(FatVolumeBuilder& volume, const ResultNode* file,
                              size_t size) {
  const Extent run = *EntryOf(file).extents.firstExtent->extent;
  const uint64_t start = volume.layout().ClusterOffset(run.startCluster);
  return std::vector<uint8_t>(volume.bytes().begin() + ptrdiff_t(start),
                              volume.bytes().begin() + ptrdiff_t(start + size));
}

// A deleted folder's first cluster was marked by its own entry, so the pass
// over free clusters skips it. The first pass has walked those whose dot
// entries name them and their parents; the deep pass reads the others once
// afterwards, and only when they still begin with the dot entries.
TEST(FatDeepScan,
     DeletedFoldersOwnClusterIsReadOnceWhenItStillHoldsItsEntries) {
  FatVolumeBuilder volume(DeepLayout());
  // OLD (cluster 30) holds the deleted LETTER.TXT (700 bytes at 31-32) and
  // the deleted subfolder SUB (cluster 40), which holds DATA.BIN (41).
  volume.PutRootEntry(0, ShortEntry("\xE5"
                                    "LD",
                                    kFolderAttr, 30, 0));
  volume.PutDotEntries(30, 0);
  volume.PutClusterEntry(30, 2,
                         ShortEntry("\xE5"
                                    "ETTER  TXT",
                                    kArchiveAttr, 31, 700));
  volume.PutClusterEntry(30, 3,
                         ShortEntry("\xE5"
                                    "UB",
                                    kFolderAttr, 40, 0));
  volume.PutDotEntries(40, 30);
  volume.PutClusterEntry(40, 2,
                         ShortEntry("\xE5"
                                    "ATA    BIN",
                                    kArchiveAttr, 41, 100));
  const std::string letter(700, 'L');
  const std::string data(100, 'D');
  std::copy(
      letter.begin(), letter.end(),
      volume.bytes().begin() + ptrdiff_t(volume.layout().ClusterOffset(31)));
  std::copy(
      data.begin(), data.end(),
      volume.bytes().begin() + ptrdiff_t(volume.layout().ClusterOffset(41)));
  // REUSED (cluster 50): a file's data took the cluster; bytes that would
  // pass as an entry but no dot entries.
  volume.PutRootEntry(1, ShortEntry("\xE5"
                                    "EUSED",
                                    kFolderAttr, 50, 0));
  volume.PutClusterEntry(50, 2, ShortEntry("STRAY   TXT", kArchiveAttr, 51, 9));
  // ONE and TWO both name cluster 60, whose own entry names it again, and
  // whose ".." names itself: the cluster is read and walked once.
  volume.PutRootEntry(2, ShortEntry("\xE5"
                                    "NE",
                                    kFolderAttr, 60, 0));
  volume.PutRootEntry(3, ShortEntry("\xE5"
                                    "WO",
                                    kFolderAttr, 60, 0));
  volume.PutDotEntries(60, 60);
  volume.PutClusterEntry(60, 2,
                         ShortEntry("\xE5"
                                    "GAIN",
                                    kFolderAttr, 60, 0));
  volume.PutClusterEntry(60, 3,
                         ShortEntry("\xE5"
                                    "NCE    TXT",
                                    kArchiveAttr, 61, 9));
  DeepRun run(volume.bytes());
  EXPECT_TRUE(run.passResult);
  EXPECT_EQ(uint64_t{run.unknown()->childCount}, 0u);

  const ResultNode* old = Child(run.root(), u"xLD");
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(ChildNames(old),
            (std::vector<std::u16string>{u"xETTER.TXT", u"xUB"}));
  const ResultNode* letterNode = Child(old, u"xETTER.TXT");
  EXPECT_TRUE(letterNode->isDeleted);
  EXPECT_EQ(uint64_t{EntryOf(letterNode).extents.totalClusters}, 2u);
  EXPECT_EQ(uint64_t{EntryOf(letterNode).extents.freeClusters}, 2u);
  EXPECT_EQ(RunBytes(volume, letterNode, 700),
            std::vector<uint8_t>(letter.begin(), letter.end()));
  // SUB's cluster was free and unread, and its ".." names OLD: the first
  // pass walked it below OLD, under the name of OLD's entry for it.
  const ResultNode* sub = Child(old, u"xUB");
  EXPECT_EQ(EntryOf(sub).isGenuine, 1);
  ASSERT_EQ(ChildNames(sub), std::vector<std::u16string>{u"xATA.BIN"});
  EXPECT_EQ(RunBytes(volume, sub->firstChild, 100),
            std::vector<uint8_t>(data.begin(), data.end()));

  EXPECT_EQ(uint64_t{Child(run.root(), u"xEUSED")->childCount}, 0u);

  const ResultNode* one = Child(run.root(), u"xNE");
  const ResultNode* two = Child(run.root(), u"xWO");
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(uint64_t{one->childCount} + two->childCount, 1u);
  // OLD and SUB, whose ".." entries name the folders they lie in, were
  // walked by the first pass; the deep pass does not read them again. The
  // cluster of ONE and TWO, whose ".." names itself, is the deep pass's to
  // read, once.
  EXPECT_EQ(run.DeepReadsAt(volume.layout().ClusterOffset(60)), 1);
  EXPECT_EQ(run.DeepReadsAt(volume.layout().ClusterOffset(30)), 0);
  EXPECT_EQ(run.DeepReadsAt(volume.layout().ClusterOffset(40)), 0);
  EXPECT_EQ(run.reporter.files, 3u);
}

}  // namespace
}  // namespace undel::fat
