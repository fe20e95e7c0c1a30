// The walk over the runs of free clusters in a volume bitmap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ntfs/free_runs.h"

namespace undel::ntfs {
namespace {

struct RunsCase {
  std::string name;
  std::vector<uint8_t> bitmap;
  uint64_t clusters;
  std::vector<std::pair<uint64_t, uint64_t>> runs;
};

class FreeRunsTest : public ::testing::TestWithParam<RunsCase> {};

TEST_P(FreeRunsTest, FindsEveryMaximalRunInOrder) {
  const RunsCase& c = GetParam();
  FreeRunWalker walker(c.bitmap, c.clusters);
  std::vector<std::pair<uint64_t, uint64_t>> runs;
  for (auto run = walker.Next(); run; run = walker.Next()) {
    runs.emplace_back(run->start, run->end);
    ASSERT_LE(runs.size(), 1000u);
  }
  EXPECT_EQ(runs, c.runs);
  EXPECT_FALSE(walker.Next());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeRunsTest,
    ::testing::Values(
        RunsCase{"AllInUse", {0xFF, 0xFF}, 16, {}},
        RunsCase{"AllFreeEndsAtTheVolumeEnd", {0x00, 0x00}, 16, {{0, 16}}},
        // Bits past the volume's clusters never start or lengthen a run.
        RunsCase{"VolumeEndsInsideAByte", {0x00, 0x00}, 11, {{0, 11}}},
        RunsCase{"FreeTailPastTheVolumeEnd", {0xFF, 0x07}, 11, {}},
        // Clusters the bitmap has no bit for count as in use.
        RunsCase{"BitmapShorterThanTheVolume", {0x0F}, 64, {{4, 8}}},
        RunsCase{"RunsAcrossBytes", {0x81, 0x00, 0xF0}, 24, {{1, 7}, {8, 20}}},
        RunsCase{"SingleFreeClusters",
                 {0b10101010},
                 8,
                 {{0, 1}, {2, 3}, {4, 5}, {6, 7}}},
        RunsCase{"LastClusterFree", {0xFF, 0x7F}, 16, {{15, 16}}},
        RunsCase{"NoClusters", {0x00}, 0, {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace undel::ntfs
