// The walk of the directory tree on volumes built byte by byte: long names,
// leftovers after the end marker, damaged folders and chains, and the
// FAT32 root directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fat/allocation_table.h"
#include "engine/fat/directory_walk.h"
#include "tests/fat_volume_builder.h"
#include "tests/fat_walk_support.h"

namespace undel::fat {
namespace {

using namespace undel::testing;

// The listed children of a node, by display name, leaving out the unknown
// folder (the scanner hides it at the end when it stays empty).
std::vector<std::u16string> ChildNames(const ResultNode* node) {
  std::vector<std::u16string> names;
  for (const ResultNode* c = node->firstChild; c; c = c->nextSibling) {
    if (c->isListed && NameOf(c) != kUnknownFolderName) {
      names.push_back(NameOf(c));
    }
  }
  return names;
}

// Runs the first pass over a volume held in memory, as the scan does.
class WalkRun {
 public:
  explicit WalkRun(const std::vector<uint8_t>& image,
                   uint64_t stopAfterPolls = UINT64_MAX)
      : source_(AsBytes(image)) {
    reporter.stopAfterPolls = stopAfterPolls;
    geometry_ = *ParseFatBootSector(
        std::span<const std::byte, kBootSectorSize>(AsBytes(image).first(512)));
    EXPECT_TRUE(LoadFat(geometry_, source_, tables_, [] { return false; }));
    walk_.emplace(geometry_, tables_, results_, source_, reporter);
    rootWalked = walk_->WalkRootDirectory(u"ROOT");
    foldersWalked = rootWalked && walk_->WalkRootFolders();
  }
  const ResultNode* root() const { return walk_->rootNode(); }
  const ResultNode* unknown() const { return walk_->unknownFolder(); }
  const ClusterTables& tables() const { return tables_; }

  RecordingReporter reporter;
  bool rootWalked = false;
  bool foldersWalked = false;

 private:
  MemorySectorSource source_;
  FatGeometry geometry_;
  ClusterTables tables_;
  ResultTreeStore results_{kFatEntryKind};
  std::optional<DirectoryWalk> walk_;
};

TEST(FatWalk, LiveFileTakesItsLongName) {
  FatVolumeBuilder volume;
  const auto entries =
      LongNamedEntry(u"Annual report.doc", "REPORT  DOC", 0x20, 5, 1000);
  for (size_t i = 0; i < entries.size(); ++i)
    volume.PutRootEntry(i, entries[i]);
  volume.Chain({5, 6});

  WalkRun run(volume.bytes());
  ASSERT_TRUE(run.foldersWalked);
  const ResultNode* file = Child(run.root(), u"Annual report.doc");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(View(EntryOf(file).shortName), u"REPORT.DOC");
  EXPECT_FALSE(file->isDeleted);
  EXPECT_EQ(uint64_t{EntryOf(file).extents.totalClusters}, 2u);
  EXPECT_EQ(run.reporter.lastName, u"Annual report.doc");
  EXPECT_EQ(run.reporter.files, 1u);
  // Two clusters visited of 63 (61 data clusters and the two reserved).
  EXPECT_EQ(run.reporter.position, 2u);
  EXPECT_EQ(run.reporter.progressEnd, 63u);
}

TEST(FatWalk, DeletedFileWithoutItsPiecesShowsItsLostFirstLetter) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("\xE5"
                                    "EPORT  DOC",
                                    0x20, 7, 700));
  WalkRun run(volume.bytes());
  const ResultNode* file = Child(run.root(), u"xEPORT.DOC");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->isDeleted);
  EXPECT_EQ(View(EntryOf(file).longName), u"");
  const ExtentList& extents = EntryOf(file).extents;
  EXPECT_EQ(uint64_t{extents.extentCount}, 1u);
  EXPECT_EQ(extents.firstExtent->extent->startCluster, 7u);
  EXPECT_EQ(uint64_t{extents.totalClusters}, 2u);
  EXPECT_EQ(uint64_t{extents.freeClusters}, 2u);
  EXPECT_TRUE(run.root()->holdsDeleted);
}

TEST(FatWalk, VolumeLabelBetweenPiecesAndEntryIsSkipped) {
  FatVolumeBuilder volume;
  auto entries = LongNamedEntry(u"Label test.txt", "LABELT~1TXT", 0x20, 5, 10);
  volume.PutRootEntry(0, entries[0]);
  volume.PutRootEntry(1, entries[1]);
  volume.PutRootEntry(2, ShortEntry("MYVOLUME   ", 0x08, 0, 0));
  volume.PutRootEntry(3, entries[2]);
  volume.Chain({5});
  WalkRun run(volume.bytes());
  EXPECT_EQ(ChildNames(run.root()),
            (std::vector<std::u16string>{u"Label test.txt"}));
}

// After the end marker only plausible leftovers are taken, below the folder
// being walked; a folder found that way is listed but not walked.
TEST(FatWalk, LeftoversAfterTheEndMarkerMustBePlausible) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("DOCS", kFolderAttr, 5, 0));
  volume.Chain({5});
  volume.PutDotEntries(5, 0);
  volume.PutClusterEntry(5, 2, ShortEntry("LIVE    TXT", 0x20, 6, 10));
  volume.Chain({6});
  // Entry 3 is all zero: the end marker.
  std::vector<uint8_t> implausible = ShortEntry(
      "\xE5"
      "ARBAGETXT",
      0x20, 7, 10);
  PutU8(implausible, kDeCreateTenMs, 200);  // the format stops at 199
  volume.PutClusterEntry(5, 4, implausible);
  volume.PutClusterEntry(5, 5,
                         ShortEntry("\xE5"
                                    "EFTOVERTXT",
                                    0x20, 8, 10));
  volume.PutClusterEntry(5, 6, ShortEntry("OLDDIR", kFolderAttr, 9, 0));
  volume.PutDotEntries(9, 5);
  volume.PutClusterEntry(9, 2, ShortEntry("INNER   TXT", 0x20, 10, 10));
  volume.Chain({9});
  volume.Chain({10});

  WalkRun run(volume.bytes());
  ASSERT_TRUE(run.foldersWalked);
  const ResultNode* docs = Child(run.root(), u"DOCS");
  ASSERT_NE(docs, nullptr);
  EXPECT_EQ(ChildNames(docs), (std::vector<std::u16string>{
                                  u"LIVE.TXT", u"xEFTOVER.TXT", u"OLDDIR"}));
  const ResultNode* oldDir = Child(docs, u"OLDDIR");
  EXPECT_FALSE(oldDir->isDeleted);
  EXPECT_EQ(oldDir->childCount, 0u);  // not walked
  EXPECT_EQ(EntryOf(oldDir).extents.firstExtent->extent->clusterCount, 0u);
  EXPECT_EQ(run.reporter.folders, 2u);  // DOCS and OLDDIR
}

TEST(FatWalk, SubfolderWithoutDotEntriesStaysEmpty) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("BROKEN", kFolderAttr, 5, 0));
  volume.Chain({5});
  volume.PutClusterEntry(5, 0, ShortEntry("FILE    TXT", 0x20, 6, 10));
  volume.Chain({6});
  WalkRun run(volume.bytes());
  ASSERT_TRUE(run.foldersWalked);
  const ResultNode* broken = Child(run.root(), u"BROKEN");
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(broken->isListed);
  EXPECT_EQ(broken->childCount, 0u);
}

// A folder entry naming the folder itself, its parent or another listed
// folder is dropped: the tree holds each folder once and the walk ends.
TEST(FatWalk, FolderNamingAListedFolderIsDropped) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("A", kFolderAttr, 5, 0));
  volume.PutRootEntry(1, ShortEntry("B", kFolderAttr, 6, 0));
  volume.Chain({5});
  volume.Chain({6});
  volume.PutDotEntries(5, 0);
  volume.PutClusterEntry(5, 2, ShortEntry("SELF", kFolderAttr, 5, 0));
  volume.PutClusterEntry(5, 3, ShortEntry("ALSO_B", kFolderAttr, 6, 0));
  volume.PutClusterEntry(5, 4, ShortEntry("C", kFolderAttr, 7, 0));
  volume.Chain({7});
  volume.PutDotEntries(7, 5);
  volume.PutClusterEntry(7, 2, ShortEntry("PARENT", kFolderAttr, 5, 0));
  volume.PutDotEntries(6, 0);

  WalkRun run(volume.bytes());
  ASSERT_TRUE(run.foldersWalked);
  const ResultNode* a = Child(run.root(), u"A");
  EXPECT_EQ(ChildNames(a), (std::vector<std::u16string>{u"C"}));
  EXPECT_EQ(Child(a, u"C")->childCount, 0u);
  EXPECT_EQ(run.reporter.folders, 3u);  // A, B, C
}

TEST(FatWalk, FolderWhoseChainLoopsIsWalkedOnce) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("LOOP", kFolderAttr, 5, 0));
  volume.SetFat(5, 6);
  volume.SetFat(6, 5);  // damaged FAT: 5 → 6 → 5
  volume.PutDotEntries(5, 0);
  volume.PutClusterEntry(5, 2, ShortEntry("ONE     TXT", 0x20, 10, 10));
  volume.PutClusterEntry(6, 0, ShortEntry("TWO     TXT", 0x20, 11, 10));
  volume.Chain({10});
  volume.Chain({11});
  WalkRun run(volume.bytes());
  ASSERT_TRUE(run.foldersWalked);
  const ResultNode* loop = Child(run.root(), u"LOOP");
  EXPECT_EQ(ChildNames(loop),
            (std::vector<std::u16string>{u"ONE.TXT", u"TWO.TXT"}));
  EXPECT_EQ(uint64_t{EntryOf(loop).extents.totalClusters}, 2u);
}

TEST(FatWalk, FileWithLoopingChainIsDropped) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("LOOPING TXT", 0x20, 5, 2000));
  volume.SetFat(5, 6);
  volume.SetFat(6, 7);
  volume.SetFat(7, 5);
  volume.PutRootEntry(1, ShortEntry("GOOD    TXT", 0x20, 8, 10));
  volume.Chain({8});
  WalkRun run(volume.bytes());
  EXPECT_EQ(ChildNames(run.root()), (std::vector<std::u16string>{u"GOOD.TXT"}));
}

// A deleted folder whose first cluster still begins with a "." entry naming
// it and a ".." entry naming the folder it lies in is walked: its files are
// deleted, with guessed extents, and its deleted subfolders are walked the
// same way. Its own extents stay one empty run.
TEST(FatWalk, DeletedFolderWhoseDotEntriesNameItIsWalked) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("\xE5"
                                    "LDSTUFF",
                                    kFolderAttr, 5, 0));
  volume.PutDotEntries(5, 0);
  std::vector<uint8_t> letter = ShortEntry(
      "\xE5"
      "ETTER  TXT",
      0x20, 6, 600);
  PutU8(letter, kDeCreateTenMs, 199);  // as Windows and Linux write it
  volume.PutClusterEntry(5, 2, letter);
  volume.PutClusterEntry(5, 3,
                         ShortEntry("\xE5"
                                    "UB",
                                    kFolderAttr, 8, 0));
  volume.PutDotEntries(8, 5);
  volume.PutClusterEntry(8, 2,
                         ShortEntry("\xE5"
                                    "NNER   TXT",
                                    0x20, 9, 10));
  WalkRun run(volume.bytes());
  const ResultNode* folder = Child(run.root(), u"xLDSTUFF");
  ASSERT_NE(folder, nullptr);
  EXPECT_TRUE(folder->isDeleted);
  EXPECT_EQ(ChildNames(folder),
            (std::vector<std::u16string>{u"xETTER.TXT", u"xUB"}));
  EXPECT_EQ(uint64_t{EntryOf(folder).extents.extentCount}, 1u);
  EXPECT_EQ(EntryOf(folder).extents.firstExtent->extent->startCluster, 5u);
  EXPECT_EQ(EntryOf(folder).extents.firstExtent->extent->clusterCount, 0u);
  EXPECT_EQ(run.tables().folderByCluster()[5], folder);
  const ResultNode* letterNode = Child(folder, u"xETTER.TXT");
  EXPECT_TRUE(letterNode->isDeleted);
  EXPECT_EQ(EntryOf(letterNode).extents.firstExtent->extent->startCluster, 6u);
  EXPECT_EQ(uint64_t{EntryOf(letterNode).extents.freeClusters}, 2u);
  const ResultNode* sub = Child(folder, u"xUB");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(ChildNames(sub), (std::vector<std::u16string>{u"xNNER.TXT"}));
  EXPECT_EQ(run.reporter.folders, 0u);  // deleted folders are not counted
  EXPECT_EQ(run.reporter.files, 2u);
}

struct DeletedFolderCase {
  const char* name;
  uint32_t dotCluster;     // "." entry's first cluster
  uint32_t dotDotCluster;  // ".." entry's first cluster
  bool withDots;
  bool clusterInUse;  // a live file's chain holds cluster 5
  bool walked;
};
void PrintTo(const DeletedFolderCase& c, std::ostream* os) { *os << c.name; }

class DeletedFolderWalkTest
    : public ::testing::TestWithParam<DeletedFolderCase> {};

// The deleted folder OLD in the root names cluster 5.
TEST_P(DeletedFolderWalkTest, WalkedOnlyWhenItsClusterIsStillTheFolders) {
  const DeletedFolderCase& c = GetParam();
  FatVolumeBuilder volume;
  if (c.clusterInUse) {
    volume.PutRootEntry(0, ShortEntry("LIVE    BIN", 0x20, 5, 10));
    volume.Chain({5});
  } else {
    volume.PutRootEntry(0, ShortEntry("OTHER   BIN", 0x20, 9, 10));
    volume.Chain({9});
  }
  volume.PutRootEntry(1, ShortEntry("\xE5"
                                    "LD",
                                    kFolderAttr, 5, 0));
  if (c.withDots) {
    volume.PutClusterEntry(5, 0, ShortEntry(".", kFolderAttr, c.dotCluster, 0));
    volume.PutClusterEntry(5, 1,
                           ShortEntry("..", kFolderAttr, c.dotDotCluster, 0));
  }
  volume.PutClusterEntry(5, 2,
                         ShortEntry("\xE5"
                                    "ILE    TXT",
                                    0x20, 6, 10));
  WalkRun run(volume.bytes());
  const ResultNode* folder = Child(run.root(), u"xLD");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->childCount, c.walked ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    FatWalk, DeletedFolderWalkTest,
    ::testing::Values(
        DeletedFolderCase{"DotsNameItAndTheRoot", 5, 0, true, false, true},
        DeletedFolderCase{"DotDotNamesAnotherFolder", 5, 7, true, false, false},
        DeletedFolderCase{"DotNamesAnotherCluster", 6, 0, true, false, false},
        DeletedFolderCase{"NoDotEntries", 5, 0, false, false, false},
        DeletedFolderCase{"ClusterHeldByALiveFile", 5, 0, true, true, false}));

// On FAT32 some systems write the root's cluster in the ".." of a folder in
// the root; 0 and the root cluster both name the root.
TEST(FatWalk, Fat32DeletedFolderDotDotMayNameTheRootCluster) {
  FatVolumeBuilder volume(
      {.typeText = "FAT32   ", .rootEntryCount = 0, .totalSectors = 200});
  PutU32(volume.bytes(), kBsRootCluster32, 3);
  volume.SetFat(2, 0);
  volume.Chain({3});
  volume.PutClusterEntry(3, 0,
                         ShortEntry("\xE5"
                                    "ERO",
                                    kFolderAttr, 10, 0));
  volume.PutClusterEntry(3, 1,
                         ShortEntry("\xE5"
                                    "OOTCL",
                                    kFolderAttr, 20, 0));
  volume.PutDotEntries(10, 0);
  volume.PutClusterEntry(10, 2, ShortEntry("A       TXT", 0x20, 11, 5));
  volume.PutDotEntries(20, 3);
  volume.PutClusterEntry(20, 2, ShortEntry("B       TXT", 0x20, 21, 5));
  WalkRun run(volume.bytes());
  EXPECT_EQ(ChildNames(Child(run.root(), u"xERO")),
            std::vector<std::u16string>{u"A.TXT"});
  EXPECT_EQ(ChildNames(Child(run.root(), u"xOOTCL")),
            std::vector<std::u16string>{u"B.TXT"});
  // Files in a deleted folder are deleted whatever their first byte says.
  EXPECT_TRUE(Child(Child(run.root(), u"xERO"), u"A.TXT")->isDeleted);
}

// Two deleted entries naming one cluster, and a deleted folder whose entries
// name an ancestor again: each cluster is walked once, and the walk ends.
TEST(FatWalk, DeletedFoldersCrossLinkedOrLoopingAreWalkedOnce) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("\xE5"
                                    "NE",
                                    kFolderAttr, 5, 0));
  volume.PutRootEntry(1, ShortEntry("\xE5"
                                    "WO",
                                    kFolderAttr, 5, 0));
  volume.PutDotEntries(5, 0);
  volume.PutClusterEntry(5, 2,
                         ShortEntry("\xE5"
                                    "UB",
                                    kFolderAttr, 6, 0));
  volume.PutDotEntries(6, 5);
  // SUB names ONE's cluster as a subfolder of its own.
  volume.PutClusterEntry(6, 2,
                         ShortEntry("\xE5"
                                    "ACK",
                                    kFolderAttr, 5, 0));
  WalkRun run(volume.bytes());
  ASSERT_TRUE(run.foldersWalked);
  const ResultNode* one = Child(run.root(), u"xNE");
  const ResultNode* two = Child(run.root(), u"xWO");
  EXPECT_EQ(ChildNames(one), std::vector<std::u16string>{u"xUB"});
  EXPECT_EQ(two->childCount, 0u);
  const ResultNode* back = Child(Child(one, u"xUB"), u"xACK");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->childCount, 0u);
}

// A deleted file written while a folder (deleted since) stood between its
// fragments: once the walk has read that folder's cluster, the guess passes
// over it like over a live file's cluster.
TEST(FatWalk, DeletedFileGuessPassesOverADeletedFoldersCluster) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("\xE5"
                                    "LD",
                                    kFolderAttr, 6, 0));
  volume.PutDotEntries(6, 0);
  volume.PutRootEntry(1, ShortEntry("\xE5"
                                    "PLIT   BIN",
                                    0x20, 5, 1500));
  WalkRun run(volume.bytes());
  const ResultNode* split = Child(run.root(), u"xPLIT.BIN");
  ASSERT_NE(split, nullptr);
  const ExtentItem* first = EntryOf(split).extents.firstExtent;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->extent->startCluster, 5u);
  EXPECT_EQ(first->extent->clusterCount, 1u);
  EXPECT_EQ(first->next->extent->startCluster, 7u);
  EXPECT_EQ(first->next->extent->clusterCount, 2u);
  EXPECT_EQ(uint64_t{EntryOf(split).extents.freeClusters}, 3u);
}

TEST(FatWalk, EmptyVolumeHasTheRootAndTheUnknownFolder) {
  FatVolumeBuilder volume({.typeText = "FAT12   "});
  WalkRun run(volume.bytes());
  ASSERT_TRUE(run.foldersWalked);
  EXPECT_EQ(run.root()->childCount, 1u);
  EXPECT_EQ(static_cast<const ResultNode*>(run.root()->firstChild),
            run.unknown());
  EXPECT_EQ(NameOf(run.unknown()), u"$Unknow Folder");
  EXPECT_EQ(NameOf(run.root()), u"ROOT");
  EXPECT_TRUE(run.unknown()->isDeleted);
  EXPECT_EQ(run.reporter.files + run.reporter.folders, 0u);
  const FatEntry& root = EntryOf(run.root());
  EXPECT_EQ(uint64_t{root.extents.totalClusters}, 1u);
  EXPECT_EQ(uint64_t{root.extents.freeClusters}, 0u);
}

// The FAT32 root is the chain from cluster 2, read in 64 KiB pieces; each
// piece is a stretch of its own.
TEST(FatWalk, Fat32RootIsWalkedAcrossItsChainInPieces) {
  // 128 sectors per cluster: 64 KiB clusters.
  FatVolumeBuilder volume({.typeText = "FAT32   ",
                           .sectorsPerCluster = 128,
                           .rootEntryCount = 0,
                           .totalSectors = 2 + 128 * 6});
  volume.SetFat(2, 3);  // root: clusters 2, 3 and then 5
  volume.SetFat(3, 5);
  volume.SetFat(5, volume.EndOfChain());
  volume.PutClusterEntry(2, 0, ShortEntry("FIRST   TXT", 0x20, 6, 10));
  // Entry 1 is the end marker of the first piece; the second piece
  // (cluster 3) begins trusted again.
  // Bit 0x20 of byte 0x0C would make it implausible as a leftover; the
  // lower-case mark 0x08 is honoured.
  std::vector<uint8_t> second = ShortEntry("SECOND  TXT", 0x20, 6, 0);
  PutU8(second, kDeCaseFlags, 0x28);
  volume.PutClusterEntry(3, 0, second);
  volume.PutClusterEntry(4, 0, ShortEntry("NOTROOT TXT", 0x20, 6, 0));
  volume.PutClusterEntry(5, 0, ShortEntry("THIRD   TXT", 0x20, 6, 0));
  volume.Chain({6});
  WalkRun run(volume.bytes());
  ASSERT_TRUE(run.foldersWalked);
  EXPECT_EQ(
      ChildNames(run.root()),
      (std::vector<std::u16string>{u"FIRST.TXT", u"second.TXT", u"THIRD.TXT"}));
  const FatEntry& root = EntryOf(run.root());
  EXPECT_EQ(uint64_t{root.extents.extentCount}, 2u);
  EXPECT_EQ(uint64_t{root.extents.totalClusters}, 3u);
  // The root's clusters count twice: 3 + 3, and cluster 6 once.
  EXPECT_EQ(run.reporter.position, 7u);
}

// Folders nested deeper than any stack would hold are walked one after the
// other: the walk keeps its own stack.
TEST(FatWalk, DeeplyNestedFoldersAreAllWalked) {
  constexpr uint32_t kDepth = 5000;
  FatVolumeBuilder volume(
      {.sectorsPerFat = 24, .totalSectors = 27 + kDepth + 1});
  volume.PutRootEntry(0, ShortEntry("D", kFolderAttr, 2, 0));
  for (uint32_t level = 0; level < kDepth; ++level) {
    const uint32_t cluster = 2 + level;
    volume.Chain({cluster});
    volume.PutDotEntries(cluster, level == 0 ? 0 : cluster - 1);
    if (level + 1 < kDepth) {
      volume.PutClusterEntry(cluster, 2,
                             ShortEntry("D", kFolderAttr, cluster + 1, 0));
    } else {
      volume.PutClusterEntry(cluster, 2, ShortEntry("BOTTOM  TXT", 0x20, 0, 0));
    }
  }
  WalkRun run(volume.bytes());
  ASSERT_TRUE(run.foldersWalked);
  EXPECT_EQ(run.reporter.folders, kDepth);
  EXPECT_EQ(run.reporter.lastName, u"BOTTOM.TXT");
}

TEST(FatWalk, StopEndsTheWalk) {
  FatVolumeBuilder volume;
  volume.PutRootEntry(0, ShortEntry("DOCS", kFolderAttr, 5, 0));
  volume.Chain({5});
  volume.PutDotEntries(5, 0);
  WalkRun stoppedInRoot(volume.bytes(), 1);
  EXPECT_FALSE(stoppedInRoot.rootWalked);
  // The root directory's 16 entries poll 16 times; the stop comes while
  // the root's folders are walked.
  WalkRun stoppedInFolder(volume.bytes(), 18);
  EXPECT_TRUE(stoppedInFolder.rootWalked);
  EXPECT_FALSE(stoppedInFolder.foldersWalked);
}

}  // namespace
}  // namespace undel::fat
