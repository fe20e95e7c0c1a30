// The three rules that turn a directory entry into extents.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/fat/cluster_chain.h"
#include "tests/fat_volume_builder.h"

namespace undel::fat {
namespace {

using namespace undel::testing;

constexpr uint32_t kEnd = 0xFFFF;  // FAT16 end of chain
constexpr uint32_t kBad = 0xFFF7;  // FAT16 bad cluster

using Links = std::vector<std::pair<uint32_t, uint32_t>>;  // cluster, value
using Runs = std::vector<std::pair<uint64_t, uint64_t>>;   // start, count

// A FAT16 volume of 100 clusters (2 to 101) with 512-byte clusters.
class ClusterChainTest : public ::testing::Test {
 protected:
  ClusterChainTest() {
    const std::vector<uint8_t> boot = FatBootSector({.totalSectors = 103});
    geometry_ = *ParseFatBootSector(
        std::span<const std::byte, kBootSectorSize>(AsBytes(boot)));
    tables_.Allocate(geometry_.tableEntries());
  }

  void Link(const Links& links) {
    for (const auto& [cluster, value] : links)
      tables_.fatTable()[cluster] = value;
  }
  static DirectoryEntry Entry(uint32_t firstCluster, uint32_t size) {
    const std::vector<uint8_t> raw =
        ShortEntry("FILE    BIN", 0x20, firstCluster, size);
    return DecodeDirectoryEntry(
        std::span<const std::byte, kDirEntrySize>(AsBytes(raw)));
  }
  static Runs RunsOf(const ExtentList& list) {
    Runs runs;
    for (const ExtentItem* item = list.firstExtent; item; item = item->next) {
      runs.emplace_back(item->extent->startCluster, item->extent->clusterCount);
    }
    return runs;
  }

  FatGeometry geometry_;
  ClusterTables tables_;
  ResultTreeStore results_{kFatEntryKind};
  ClusterChains chains_{geometry_, tables_, results_};
};

struct FileChainCase {
  const char* name;
  Links links;
  uint32_t first;
  uint32_t size;
  bool usable;
  Runs runs;         // when usable
  uint64_t visited;  // clusters marked as seen
};

void PrintTo(const FileChainCase& c, std::ostream* os) { *os << c.name; }

class FileChainTest : public ClusterChainTest,
                      public ::testing::WithParamInterface<FileChainCase> {};

TEST_P(FileChainTest, FollowsTheChainOrDropsTheFile) {
  const FileChainCase& c = GetParam();
  Link(c.links);
  ExtentList list{};
  EXPECT_EQ(chains_.FollowFileChain(Entry(c.first, c.size), list), c.usable);
  EXPECT_EQ(chains_.TakeNewlyVisited(), c.visited);
  if (!c.usable) return;
  EXPECT_EQ(RunsOf(list), c.runs);
  uint64_t total = 0;
  for (const auto& run : c.runs) total += run.second;
  EXPECT_EQ(uint64_t{list.totalClusters}, total);
  EXPECT_EQ(uint64_t{list.freeClusters}, total);
}

INSTANTIATE_TEST_SUITE_P(
    ClusterChain, FileChainTest,
    ::testing::Values(
        FileChainCase{
            "OneRun", {{5, 6}, {6, 7}, {7, kEnd}}, 5, 1500, true, {{5, 3}}, 3},
        FileChainCase{
            "TwoRuns", {{5, 9}, {9, kEnd}}, 5, 1000, true, {{5, 1}, {9, 1}}, 2},
        // The size plays no part: a chain longer than the size is taken.
        FileChainCase{"ChainLongerThanSize",
                      {{5, 6}, {6, kEnd}},
                      5,
                      1,
                      true,
                      {{5, 2}},
                      2},
        FileChainCase{"EmptyFileHasNoClusters", {}, 5, 0, true, {{0, 0}}, 0},
        FileChainCase{"BrokenByFreeEntry", {{5, 0}}, 5, 1000, false, {}, 1},
        FileChainCase{
            "RunsOutsideTheVolume", {{5, 102}}, 5, 1000, false, {}, 1},
        FileChainCase{"BadClusterIsOutsideSmallVolumes",
                      {{5, kBad}},
                      5,
                      1000,
                      false,
                      {},
                      1},
        FileChainCase{"FirstClusterReserved", {}, 1, 1000, false, {}, 0},
        FileChainCase{"FirstClusterPastTheEnd", {}, 102, 1000, false, {}, 0},
        // A damaged FAT: the walk ends where the chain comes back, having
        // seen each cluster once.
        FileChainCase{"LoopingChainIsBroken",
                      {{5, 6}, {6, 30}, {30, 31}, {31, 6}},
                      5,
                      1000,
                      false,
                      {},
                      4},
        FileChainCase{"ClusterPointingToItselfIsBroken",
                      {{5, 5}},
                      5,
                      1000,
                      false,
                      {},
                      1}));

TEST_F(ClusterChainTest, ChainLengthStopsAtTheFirstRepeat) {
  Link({{5, 6}, {6, 7}, {7, kEnd}});
  EXPECT_EQ(chains_.ChainLength(5), 3u);
  Link({{10, 11}, {11, 12}, {12, 13}, {13, 11}});  // 10 → 11 → 12 → 13 → 11
  EXPECT_EQ(chains_.ChainLength(10), 4u);
  Link({{20, 20}});
  EXPECT_EQ(chains_.ChainLength(20), 1u);
}

TEST_F(ClusterChainTest, LoopingFolderChainKeepsWhatItWalked) {
  Link({{5, 6}, {6, 20}, {20, 5}});
  ExtentList list{};
  EXPECT_FALSE(chains_.FollowFolderChain(Entry(5, 0), list, false));
  EXPECT_EQ(RunsOf(list), (Runs{{5, 2}, {20, 1}}));
  EXPECT_EQ(uint64_t{list.totalClusters}, 3u);
}

TEST_F(ClusterChainTest, FolderChainDropsABadCluster) {
  Link({{5, 6}, {6, kBad}});
  ExtentList list{};
  EXPECT_FALSE(chains_.FollowFolderChain(Entry(5, 0), list, false));
  EXPECT_EQ(RunsOf(list), (Runs{{5, 1}}));
  EXPECT_EQ(uint64_t{list.totalClusters}, 1u);
}

TEST_F(ClusterChainTest, FolderWithFirstClusterOutsideTheVolume) {
  ExtentList list{};
  EXPECT_FALSE(chains_.FollowFolderChain(Entry(0, 0), list, false));
  EXPECT_EQ(RunsOf(list), (Runs{{2, 0}}));
  EXPECT_EQ(uint64_t{list.totalClusters}, 0u);
}

TEST_F(ClusterChainTest, DeletedFolderDoesNotEnterVisitedClusters) {
  // A live file took the deleted folder's first cluster.
  Link({{40, kEnd}});
  ExtentList file{};
  ASSERT_TRUE(chains_.FollowFileChain(Entry(40, 100), file));
  ExtentList folder{};
  EXPECT_FALSE(chains_.FollowFolderChain(Entry(40, 0), folder, true));
  EXPECT_EQ(RunsOf(folder), (Runs{{40, 0}}));
  EXPECT_EQ(uint64_t{folder.totalClusters}, 0u);

  // A live folder's walk goes on where another walk has been.
  ExtentList live{};
  EXPECT_TRUE(chains_.FollowFolderChain(Entry(40, 0), live, false));
  EXPECT_EQ(RunsOf(live), (Runs{{40, 1}}));
}

TEST_F(ClusterChainTest, DeletedFileGuessCountsClustersStillFree) {
  ExtentList free{};
  ASSERT_TRUE(chains_.GuessDeletedExtent(Entry(10, 1), free));
  EXPECT_EQ(RunsOf(free), (Runs{{10, 1}}));
  EXPECT_EQ(uint64_t{free.totalClusters}, 1u);
  EXPECT_EQ(uint64_t{free.freeClusters}, 1u);

  // Guessing visits nothing.
  EXPECT_EQ(chains_.TakeNewlyVisited(), 0u);

  ExtentList empty{};
  ASSERT_TRUE(chains_.GuessDeletedExtent(Entry(10, 0), empty));
  EXPECT_EQ(RunsOf(empty), (Runs{{0, 0}}));
  EXPECT_EQ(uint64_t{empty.totalClusters}, 0u);
}

struct GuessCase {
  const char* name;
  Links links;                    // the FAT as loaded
  std::vector<uint32_t> folders;  // clusters read as deleted folders' entries
  uint32_t first;
  uint32_t size;
  Runs runs;
  uint64_t freeClusters;
};
void PrintTo(const GuessCase& c, std::ostream* os) { *os << c.name; }

class DeletedFileGuessTest : public ClusterChainTest,
                             public ::testing::WithParamInterface<GuessCase> {};

// A deleted file's clusters after its first are the next ones free, as the
// file system took them when it wrote the file; one contiguous run where
// the FAT cannot tell more.
TEST_P(DeletedFileGuessTest, TakesTheFreeClustersAfterTheFirst) {
  const GuessCase& c = GetParam();
  Link(c.links);
  for (const uint32_t cluster : c.folders) {
    tables_.clusterSeen()[cluster] = kClusterVisited | kFolderDataRead;
  }
  // The FAT is set before the first guess, as a scan loads it.
  ClusterChains chains(geometry_, tables_, results_);
  ExtentList guess{};
  ASSERT_TRUE(chains.GuessDeletedExtent(Entry(c.first, c.size), guess));
  EXPECT_EQ(RunsOf(guess), c.runs);
  uint64_t clusters = 0;
  for (const auto& run : c.runs) clusters += run.second;
  EXPECT_EQ(uint64_t{guess.totalClusters}, clusters);
  EXPECT_EQ(uint64_t{guess.freeClusters}, c.freeClusters);
  EXPECT_EQ(chains.TakeNewlyVisited(), 0u);
}

// Clusters of 512 bytes; 1025 bytes need 3 clusters.
Links Garbage(uint32_t from, uint32_t count) {
  Links links;
  for (uint32_t c = from; c < from + count; ++c) links.emplace_back(c, 1);
  return links;
}

INSTANTIATE_TEST_SUITE_P(
    ClusterChain, DeletedFileGuessTest,
    ::testing::Values(
        GuessCase{"NothingInUse", {}, {}, 10, 1025, {{10, 3}}, 3},
        GuessCase{"PassesOverALiveFile",
                  {{11, kEnd}},
                  {},
                  10,
                  1025,
                  {{10, 1}, {12, 2}},
                  3},
        GuessCase{"PassesOverSeveralLiveFiles",
                  {{11, kEnd}, {13, 14}, {14, kEnd}, {16, kEnd}},
                  {},
                  10,
                  2048,
                  {{10, 1}, {12, 1}, {15, 1}, {17, 1}},
                  4},
        GuessCase{"PassesOverABadCluster",
                  {{11, kBad}},
                  {},
                  10,
                  1025,
                  {{10, 1}, {12, 2}},
                  3},
        GuessCase{"PassesOverADeletedFoldersCluster",
                  {},
                  {11},
                  10,
                  1025,
                  {{10, 1}, {12, 2}},
                  3},
        // The first cluster is the file's own even when a live file took it
        // since; the grade shows the loss.
        GuessCase{
            "FirstClusterInUse", {{10, kEnd}}, {}, 10, 1025, {{10, 3}}, 2},
        // Too few free clusters follow: one run, graded by what is free.
        GuessCase{"TooFewFreeClustersAfterIt",
                  {{100, kEnd}},
                  {},
                  99,
                  1025,
                  {{99, 3}},
                  2},
        // A FAT of values no writer puts there tells nothing.
        GuessCase{"FatOfGarbageGivesOneRun",
                  Garbage(11, 20),
                  {},
                  10,
                  1025,
                  {{10, 3}},
                  1}));

TEST_F(ClusterChainTest, DeletedFileGuessMustEndOnTheVolume) {
  ExtentList lastCluster{};
  // Clusters 100 and 101: the last guessed cluster is the volume's last.
  EXPECT_TRUE(chains_.GuessDeletedExtent(Entry(100, 1024), lastCluster));
  ExtentList oneFurther{};
  EXPECT_FALSE(chains_.GuessDeletedExtent(Entry(100, 1025), oneFurther));
  ExtentList outside{};
  EXPECT_FALSE(chains_.GuessDeletedExtent(Entry(102, 1), outside));
}

}  // namespace
}  // namespace undel::fat
