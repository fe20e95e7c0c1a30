// The rules that turn one FAT directory entry into a node, on a table of
// entries: what a trusted entry needs, what each kind of evidence asks of an
// entry outside the trusted part, where an entry without a known folder goes,
// and when a deleted folder's first cluster is still its own to walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/fat/allocation_table.h"
#include "engine/fat/entry_to_node.h"
#include "tests/fat_volume_builder.h"
#include "tests/fat_walk_support.h"

namespace undel::fat {
namespace {

using namespace undel::testing;

// 2100-01-01 in FAT words: a valid date long after any scan.
constexpr uint16_t kDateAfterTheScan = ((2100 - 1980) << 9) | (1 << 5) | 1;

// How the entry is handed to the rules.
enum class Call {
  kTrusted,   // AddEntry: before the end marker of a walked directory
  kLeftover,  // AddRecoveredEntry with each kind of evidence
  kFolderEntry,
  kStray,
};

// The folder the entry is found in.
enum class Parent { kRoot, kDeletedFolder, kNone };

enum class Expect {
  kDropped,
  kLive,       // a live node below the parent
  kDeleted,    // a deleted node below the parent
  kInUnknown,  // a deleted node in the unknown folder
};

struct EntryCase {
  const char* name;
  std::vector<uint8_t> entry;
  Call call;
  Parent parent;
  Expect expect;
  std::vector<uint32_t> chain = {};  // clusters linked in the FAT
  uint32_t dotsAt = 0;               // a cluster given "." and ".." entries
  uint32_t dotDotNames = 0;          // the cluster its ".." entry names
  // AddEntry: the deleted folder cluster the rules hand to the walk.
  uint64_t deletedFolderCluster = 0;
};

std::vector<uint8_t> With(std::vector<uint8_t> entry, size_t offset,
                          uint16_t value) {
  PutU16(entry, offset, value);
  return entry;
}

std::vector<uint8_t> WithTenMs(std::vector<uint8_t> entry, uint8_t value) {
  PutU8(entry, kDeCreateTenMs, value);
  return entry;
}

class EntryToNodeTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryToNodeTest, TakesOrDropsTheEntry) {
  const EntryCase& test = GetParam();
  FatVolumeBuilder volume;
  if (!test.chain.empty()) {
    for (size_t i = 0; i < test.chain.size(); ++i) {
      volume.SetFat(test.chain[i], i + 1 < test.chain.size()
                                       ? test.chain[i + 1]
                                       : volume.EndOfChain());
    }
  }
  if (test.dotsAt != 0) volume.PutDotEntries(test.dotsAt, test.dotDotNames);

  MemorySectorSource source(AsBytes(volume.bytes()));
  const FatGeometry geometry =
      *ParseFatBootSector(std::span<const std::byte, kBootSectorSize>(
          AsBytes(volume.bytes()).first(kBootSectorSize)));
  ClusterTables tables;
  ASSERT_TRUE(LoadFat(geometry, source, tables, [] { return false; }));
  ResultTreeStore results(kFatEntryKind);
  RecordingReporter reporter;
  EntryToNode nodes(geometry, tables, results, source, reporter);
  nodes.MakeRootAndUnknownFolder(u"ROOT");

  ResultNode* parent = nullptr;
  switch (test.parent) {
    case Parent::kRoot:
      parent = nodes.rootNode();
      break;
    case Parent::kDeletedFolder:
      // Cluster 40 holds no dot entries: the folder is listed, not walked.
      parent =
          nodes
              .AddEntry(
                  nodes.rootNode(),
                  DecodeDirectoryEntry(AsBytes(ShortEntry("\xE5"
                                                          "LD",
                                                          kFolderAttr, 40, 0))
                                           .first<kDirEntrySize>()),
                  u"")
              .node;
      ASSERT_NE(parent, nullptr);
      ASSERT_TRUE(parent->isDeleted);
      break;
    case Parent::kNone:
      break;
  }

  const DirectoryEntry entry =
      DecodeDirectoryEntry(AsBytes(test.entry).first<kDirEntrySize>());
  ResultNode* node = nullptr;
  switch (test.call) {
    case Call::kTrusted: {
      const EntryToNode::TrustedNode added = nodes.AddEntry(parent, entry, u"");
      node = added.node;
      EXPECT_EQ(added.deletedFolderCluster, test.deletedFolderCluster);
      break;
    }
    case Call::kLeftover:
      node =
          nodes.AddRecoveredEntry(parent, entry, u"", EntryEvidence::kLeftover);
      break;
    case Call::kFolderEntry:
      node = nodes.AddRecoveredEntry(parent, entry, u"",
                                     EntryEvidence::kFolderEntry);
      break;
    case Call::kStray:
      node = nodes.AddRecoveredEntry(parent, entry, u"", EntryEvidence::kStray);
      break;
  }

  if (test.expect == Expect::kDropped) {
    EXPECT_EQ(node, nullptr);
    return;
  }
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->isListed);
  EXPECT_EQ(node->isDirectory != 0, entry.isFolder());
  EXPECT_EQ(node->isDeleted != 0, test.expect != Expect::kLive);
  const ResultNode* home = node->parent;  // a copy: the record is packed
  EXPECT_EQ(home,
            test.expect == Expect::kInUnknown ? nodes.unknownFolder() : parent);
}

const std::vector<uint8_t> kLiveFile = ShortEntry("FILE    TXT", 0x20, 5, 10);
const std::vector<uint8_t> kDeletedFile = ShortEntry(
    "\xE5"
    "ILE    TXT",
    0x20, 7, 700);
const std::vector<uint8_t> kDeletedFolder = ShortEntry(
    "\xE5"
    "LDDIR     ",
    kFolderAttr, 9, 0);

INSTANTIATE_TEST_SUITE_P(
    Rules, EntryToNodeTest,
    ::testing::Values(
        EntryCase{"LiveFileFollowsItsChain",
                  kLiveFile,
                  Call::kTrusted,
                  Parent::kRoot,
                  Expect::kLive,
                  {5}},
        EntryCase{"DeletedFileIsTakenWithAGuess", kDeletedFile, Call::kTrusted,
                  Parent::kRoot, Expect::kDeleted},
        EntryCase{"EntryInADeletedFolderIsDeleted",
                  ShortEntry("FILE    TXT", 0x20, 7, 700), Call::kTrusted,
                  Parent::kDeletedFolder, Expect::kDeleted},
        EntryCase{"DotEntryIsDropped",
                  ShortEntry(".", kFolderAttr, 5, 0),
                  Call::kTrusted,
                  Parent::kRoot,
                  Expect::kDropped,
                  {5}},
        EntryCase{"ReservedAttributeBitsAreDropped",
                  ShortEntry("FILE    TXT", 0x20 | 0x40, 5, 10),
                  Call::kTrusted,
                  Parent::kRoot,
                  Expect::kDropped,
                  {5}},
        EntryCase{"DeletedFolderBeginningWithItsDotsIsToBeWalked",
                  kDeletedFolder,
                  Call::kTrusted,
                  Parent::kRoot,
                  Expect::kDeleted,
                  {},
                  9,
                  0,
                  9},
        EntryCase{"DeletedFolderWhoseDotDotNamesAnotherFolderIsNotWalked",
                  kDeletedFolder,
                  Call::kTrusted,
                  Parent::kRoot,
                  Expect::kDeleted,
                  {},
                  9,
                  12,
                  0},
        EntryCase{"DeletedFolderWhoseClusterIsInUseIsNotWalked",
                  kDeletedFolder,
                  Call::kTrusted,
                  Parent::kRoot,
                  Expect::kDeleted,
                  {9},
                  9,
                  0,
                  0},
        EntryCase{"LeftoverPastTheHundredthsRangeIsDropped",
                  WithTenMs(kDeletedFile, 200), Call::kLeftover, Parent::kRoot,
                  Expect::kDropped},
        EntryCase{"FolderEntryPastTheHundredthsRangeIsTaken",
                  WithTenMs(kDeletedFile, 200), Call::kFolderEntry,
                  Parent::kRoot, Expect::kDeleted},
        EntryCase{"StrayDatedAfterTheScanIsDropped",
                  With(kDeletedFile, kDeWriteDate, kDateAfterTheScan),
                  Call::kStray, Parent::kRoot, Expect::kDropped},
        EntryCase{"LeftoverDatedAfterTheScanIsTaken",
                  With(kDeletedFile, kDeWriteDate, kDateAfterTheScan),
                  Call::kLeftover, Parent::kRoot, Expect::kDeleted},
        EntryCase{"LiveLeftoverWithoutAFolderGoesToTheUnknownFolder",
                  kLiveFile,
                  Call::kLeftover,
                  Parent::kNone,
                  Expect::kInUnknown,
                  {5}},
        EntryCase{"LeftoverFolderWithASizeIsDropped",
                  ShortEntry("\xE5"
                             "LDDIR     ",
                             kFolderAttr, 9, 100),
                  Call::kLeftover, Parent::kRoot, Expect::kDropped},
        EntryCase{"FolderEntryFolderWithoutAClusterIsDropped",
                  ShortEntry("\xE5"
                             "LDDIR     ",
                             kFolderAttr, 0, 0),
                  Call::kFolderEntry, Parent::kRoot, Expect::kDropped},
        EntryCase{"LeftoverFolderIsListedDeleted", kDeletedFolder,
                  Call::kLeftover, Parent::kRoot, Expect::kDeleted}),
    [](const ::testing::TestParamInfo<EntryCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace undel::fat
