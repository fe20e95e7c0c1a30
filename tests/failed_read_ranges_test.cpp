/*
 * Tests that FailedReadRanges widens each added byte range to whole sectors, cuts it at the
 * volume's limit and merges overlapping or touching ranges, so TotalBytes and TotalSectors count
 * each sector once. Clear empties the set again. Each table case starts from a fresh
 * FailedReadRanges and adds its ranges in order.
 */
#include "engine/failed_read_ranges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace undel {
namespace {

struct Range {
  uint64_t start;
  uint64_t length;
};

TEST(FailedReadRanges, CountsEachSectorOnceWhateverTheReadsOverlap) {
  struct Case {
    const char* name;
    std::vector<Range> added;
    uint64_t limit;
    uint64_t bytes;
  };
  // 1000 to 1100 touches the sectors at 512 and 1024, so it counts 1024 bytes. 3584 plus 1024 runs
  // past the limit of 4096, leaving one sector. A range starting at 2^30 lies wholly beyond 4096
  // and counts nothing.
  const Case cases[] = {
      {"one sector", {{512, 512}}, 1 << 20, 512},
      {"a part of a sector counts as the whole", {{700, 10}}, 1 << 20, 512},
      {"a range across a sector boundary", {{1000, 100}}, 1 << 20, 1024},
      {"the same range twice", {{0, 4096}, {0, 4096}}, 1 << 20, 4096},
      {"overlapping", {{0, 4096}, {2048, 4096}}, 1 << 20, 6144},
      {"touching ranges merge", {{0, 512}, {512, 512}}, 1 << 20, 1024},
      {"apart", {{0, 512}, {4096, 512}}, 1 << 20, 1024},
      {"one range spans several",
       {{0, 512}, {4096, 512}, {0, 8192}},
       1 << 20,
       8192},
      {"added in reverse order",
       {{8192, 512}, {4096, 512}, {0, 512}},
       1 << 20,
       1536},
      {"cut at the volume's end", {{3584, 1024}}, 4096, 512},
      {"wholly past the volume's end", {{1 << 30, 512}}, 4096, 0},
      // From the sector's start (2^64 - 512) to the top of the address
      // space, which cannot be rounded up to a whole sector.
      {"a length that would wrap", {{UINT64_MAX - 100, 4096}}, UINT64_MAX, 511},
      {"nothing", {{512, 0}}, 1 << 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailedReadRanges ranges;
    for (const Range& range : c.added) {
      ranges.Add(range.start, range.length, 512, c.limit);
    }
    EXPECT_EQ(ranges.TotalBytes(), c.bytes);
  }
}

TEST(FailedReadRanges, SectorsOfTheVolumesSizeAndClear) {
  FailedReadRanges ranges;
  // With 4096-byte sectors, 100 bytes at 4096 and 1 byte at 12288 each fill one separate sector,
  // so the total is 2.
  ranges.Add(4096, 100, 4096, UINT64_MAX);
  ranges.Add(3 * 4096, 1, 4096, UINT64_MAX);
  EXPECT_EQ(ranges.TotalSectors(), 2u);
  ranges.Clear();
  EXPECT_EQ(ranges.TotalBytes(), 0u);
  EXPECT_EQ(ranges.TotalSectors(), 0u);
}

}  // namespace
}  // namespace undel
