// Rescue maps through the exports: a ddrescue map with a bad block over one
// deleted file's cluster lowers that file's grade and makes its recovery
// "unreadable" by exactly that cluster, with zeros where it was; the other
// files keep their grades and outcomes. Maps that do not parse or end
// before the image are refused with the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "interfaces/undelcore.h"
#include "tests/api_scan_support.h"
#include "tests/cluster_layout.h"
#include "tests/fixtures.h"
#include "tests/rescue_map_text.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;

// The engine code of a refused map.
constexpr int32_t kRescueMapBadCode = 3002;

ResultNode* Scan(const std::string& volumePath, bool ntfs) {
  return ScanToEnd(volumePath, ntfs);
}

// What a scan and a save said of one deleted file.
struct FileReport {
  ResultNode* node = nullptr;
  uint64_t freeClusters = 0;
  uint64_t totalClusters = 0;
  uint64_t firstCluster = 0;  // 0: no cluster run (resident or empty)
  uint64_t firstRunClusters = 0;
  uint64_t lastCluster = 0;  // the last cluster of the last run
  int32_t outcome = kSaveNotTried;
  uint64_t unreadableBytes = 0;
  std::string savedPath;
};

// The deleted files of the current results by their path below the root.
std::map<std::string, FileReport> DeletedFiles(ResultNode* root) {
  std::map<std::string, FileReport> files;
  std::vector<std::pair<ResultNode*, std::string>> stack;
  for (ResultNode* child = root->firstChild; child != nullptr;
       child = child->nextSibling) {
    stack.emplace_back(child, NodeName(child));
  }
  while (!stack.empty()) {
    auto [node, path] = stack.back();
    stack.pop_back();
    for (ResultNode* child = node->firstChild; child != nullptr;
         child = child->nextSibling) {
      stack.emplace_back(child, path + "/" + NodeName(child));
    }
    if (node->isDirectory || !node->isDeleted || !node->isListed) continue;
    FileReport report;
    report.node = node;
    ExtentList* extents = nullptr;
    GetpFileAttr(node->entry, nullptr, &extents, &report.freeClusters,
                 &report.totalClusters, &report.firstCluster);
    if (report.firstCluster != 0) {
      for (const ExtentItem* item = extents->firstExtent; item != nullptr;
           item = item->next) {
        const Extent extent = *item->extent;
        if (!ExtentIsClusterRun(&extent) || extent.clusterCount == 0) {
          continue;
        }
        if (report.firstRunClusters == 0) {
          report.firstRunClusters = extent.clusterCount;
        }
        report.lastCluster = extent.startCluster + extent.clusterCount - 1;
      }
    }
    files[path] = report;
  }
  return files;
}

// Saves every deleted file below `root` into `target` and notes each
// outcome.
void SaveAndNote(ResultNode* root, const fs::path& target,
                 std::map<std::string, FileReport>& files) {
  ASSERT_EQ(SaveMenuFile(Wide(target).c_str(), root, 0), 1);
  ASSERT_TRUE(WaitForSave().finished);
  for (auto& [path, report] : files) {
    report.outcome = SaveOutcome(report.node, &report.unreadableBytes);
    report.savedPath = SavedPath(report.node);
  }
}

struct MapCase {
  const char* fixture;
  bool ntfs;
  const char* victim;  // a deleted file of at least two clusters
  // A whole-disk fixture: the partition scanned and where it starts.
  uint32_t partition = 0;
  uint64_t partitionStart = 0;
};

void PrintTo(const MapCase& c, std::ostream* os) {
  *os << c.fixture << " partition " << c.partition;
}

class RescueMapApiTest : public ::testing::TestWithParam<MapCase> {
 protected:
  void TearDown() override { SetSourceMap(nullptr, nullptr); }

  // The path the engine scans: the image, or its partition.
  static std::string VolumePath(const fs::path& image) {
    const MapCase& param = GetParam();
    return param.partition == 0 ? image.string()
                                : image.string() + "/partition-" +
                                      std::to_string(param.partition);
  }

  // Where cluster `cluster` starts in the image (not in the partition: map
  // positions count from the image's start), and the cluster size.
  void Layout(const fs::path& image, uint64_t cluster, uint64_t& position,
              uint64_t& clusterBytes) {
    const uint64_t volumeStart = GetParam().partitionStart;
    const ClusterLayout layout = ReadClusterLayout(image, volumeStart);
    clusterBytes = layout.clusterBytes;
    position = GetParam().ntfs
                   ? volumeStart + cluster * clusterBytes
                   : FatClusterPosition(layout, cluster, volumeStart);
  }

  fs::path WriteMap(const std::string& text) {
    const fs::path path = work_.path() / "image.map";
    std::ofstream(path) << text;
    return path;
  }

  TempDir work_;
};

TEST_P(RescueMapApiTest, BadBlockOverOneFileLowersItsGradeAndItsRecovery) {
  const MapCase& param = GetParam();
  const fs::path image = FixtureImage(param.fixture);
  const uint64_t imageBytes = fs::file_size(image);
  const std::string volume = VolumePath(image);

  ResultNode* root = Scan(volume, param.ntfs);
  ASSERT_NE(root, nullptr);
  std::map<std::string, FileReport> before = DeletedFiles(root);
  ASSERT_TRUE(before.contains(param.victim));
  SaveAndNote(root, work_.path() / "without", before);
  const FileReport& victimBefore = before.at(param.victim);
  ASSERT_GE(victimBefore.firstRunClusters, 2u);
  ASSERT_EQ(victimBefore.outcome, kSaveComplete);

  // The victim's second cluster was never read; everything else was.
  uint64_t bad = 0;
  uint64_t clusterBytes = 0;
  Layout(image, victimBefore.firstCluster + 1, bad, clusterBytes);
  const fs::path map = WriteMap(
      "# Mapfile. Created by hand\n"
      "# current_pos  current_status  current_pass\n" +
      Hex(bad) + " - 1\n" + OneBadBlockRows(bad, clusterBytes, imageBytes));
  ASSERT_EQ(SetSourceMap(Wide(volume).c_str(), Wide(map.string()).c_str()), 1);

  root = Scan(volume, param.ntfs);
  ASSERT_NE(root, nullptr);
  std::map<std::string, FileReport> after = DeletedFiles(root);
  ASSERT_EQ(after.size(), before.size());
  SaveAndNote(root, work_.path() / "with", after);
  for (const auto& [path, report] : after) {
    SCOPED_TRACE(path);
    const FileReport& earlier = before.at(path);
    EXPECT_EQ(report.totalClusters, earlier.totalClusters);
    if (path == param.victim) {
      EXPECT_EQ(report.freeClusters, earlier.freeClusters - 1);
      EXPECT_EQ(report.outcome, kSaveUnreadable);
      // The cluster that was never read is zeros (as far as the file
      // reaches into it); the rest is as before.
      std::vector<uint8_t> expected =
          ReadFile(work_.path() / "without" / earlier.savedPath);
      ASSERT_GT(expected.size(), clusterBytes);
      const uint64_t inFile =
          std::min<uint64_t>(clusterBytes, expected.size() - clusterBytes);
      EXPECT_EQ(report.unreadableBytes, inFile);
      std::fill_n(expected.begin() + static_cast<ptrdiff_t>(clusterBytes),
                  inFile, 0);
      EXPECT_EQ(ReadFile(work_.path() / "with" / report.savedPath), expected);
    } else {
      EXPECT_EQ(report.freeClusters, earlier.freeClusters);
      EXPECT_EQ(report.outcome, earlier.outcome);
      EXPECT_EQ(report.unreadableBytes, earlier.unreadableBytes);
    }
  }

  // Without the map the same scan grades the file as before.
  ASSERT_EQ(SetSourceMap(nullptr, nullptr), 1);
  root = Scan(volume, param.ntfs);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(DeletedFiles(root).at(param.victim).freeClusters,
            victimBefore.freeClusters);
}

// Unread sectors past a file's end, in the slack of its last cluster: the
// cluster no longer counts as free, but every byte of the file was read, so
// it comes back complete, not as a file whose clusters were reused.
TEST_P(RescueMapApiTest, UnreadSlackLeavesTheFileComplete) {
  const MapCase& param = GetParam();
  if (param.ntfs) GTEST_SKIP() << "the FAT fixtures hold the file";
  const fs::path image = FixtureImage(param.fixture);
  const std::string volume = VolumePath(image);
  // 4106 bytes in three clusters of 2048: 10 bytes in the last one.
  const std::string file = "Documents/Reports/old report.txt";
  ResultNode* root = Scan(volume, param.ntfs);
  ASSERT_NE(root, nullptr);
  std::map<std::string, FileReport> before = DeletedFiles(root);
  ASSERT_TRUE(before.contains(file));
  SaveAndNote(root, work_.path() / "without", before);
  ASSERT_EQ(before.at(file).outcome, kSaveComplete);

  uint64_t lastCluster = 0;
  uint64_t clusterBytes = 0;
  Layout(image, before.at(file).lastCluster, lastCluster, clusterBytes);
  ASSERT_EQ(clusterBytes, 2048u);
  const uint64_t slack = lastCluster + 512;  // sectors 1 to 3 of it
  const uint64_t imageBytes = fs::file_size(image);
  ASSERT_EQ(SetSourceMap(
                Wide(volume).c_str(),
                Wide(WriteMap("0 / 1\n0 " + Hex(slack) + " +\n" + Hex(slack) +
                              " 0x600 /\n" + Hex(slack + 0x600) + " " +
                              Hex(imageBytes - slack - 0x600) + " +\n")
                         .string())
                    .c_str()),
            1);
  root = Scan(volume, param.ntfs);
  ASSERT_NE(root, nullptr);
  std::map<std::string, FileReport> after = DeletedFiles(root);
  SaveAndNote(root, work_.path() / "with", after);
  EXPECT_EQ(after.at(file).freeClusters, before.at(file).freeClusters - 1);
  EXPECT_EQ(after.at(file).outcome, kSaveComplete);
  // Nor does the preview warn of it: the unread cluster is no sign of reuse.
  EXPECT_EQ(FoundFileReused(after.at(file).node), 0);
  EXPECT_EQ(after.at(file).unreadableBytes, 0u);
  EXPECT_EQ(ReadFile(work_.path() / "with" / after.at(file).savedPath),
            ReadFile(work_.path() / "without" / before.at(file).savedPath));
}

TEST_P(RescueMapApiTest, MapsThatCannotBeUsedAreRefusedWithTheLine) {
  const fs::path image = FixtureImage(GetParam().fixture);
  const std::u16string source = Wide(VolumePath(image));
  const uint64_t imageBytes = fs::file_size(image);
  struct Refusal {
    std::string text;
    std::string error;
  };
  const Refusal refusals[] = {
      {"0 + 1\n0 0x200 +\n0x400 " + Hex(imageBytes) + " +\n",
       "line 3: block does not start where the one before ended (0x400 "
       "instead of 0x200)"},
      {"0 + 1\n0 0x200 +\n0x200 0x200 ?\n",
       "line 3: the map ends at byte 0x400, before the end of the source at " +
           Hex(imageBytes)},
      {"# no blocks\n0 ? 1\n",
       "line 2: the map ends at byte 0x0, before the end of the source at " +
           Hex(imageBytes)},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.text);
    EXPECT_EQ(SetSourceMap(source.c_str(),
                           Wide(WriteMap(refusal.text).string()).c_str()),
              0);
    const EngineError error = LastEngineError();
    EXPECT_EQ(error.text, refusal.error);
    EXPECT_EQ(error.code, kRescueMapBadCode);
  }
  // A map that runs past the image's end: the rescue had not reached it.
  EXPECT_EQ(SetSourceMap(source.c_str(),
                         Wide(WriteMap("0 ? 1\n0 " + Hex(imageBytes) + " +\n" +
                                       Hex(imageBytes) + " 0x100000 ?\n")
                                  .string())
                             .c_str()),
            1);
  EXPECT_EQ(SetSourceMap(source.c_str(), u""), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RescueMapApiTest,
    ::testing::Values(MapCase{"fat16", false, "Pictures/Deleted photo.jpg"},
                      MapCase{"sample", true, "Photos/IMG_0042.jpg"},
                      // Its partition 1 is the fat16 volume, 1 MiB in.
                      MapCase{"mbr-disk", false, "Pictures/Deleted photo.jpg",
                              1, 1048576}),
    [](const ::testing::TestParamInfo<MapCase>& info) {
      std::string name = info.param.fixture;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
}  // namespace undel::testing
