// The ddrescue map parser, the range look-ups, and the volume reader
// reading through a map.
#include "engine/drives/rescue_map.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "engine/drives/partition_path.h"
#include "engine/drives/unreadable_ranges.h"
#include "engine/source_map.h"
#include "engine/text.h"
#include "engine/volume_reader.h"
#include "tests/fixtures.h"

namespace undel::drives {
namespace {

using testing::TempDir;

// Plain start and end pair with defaulted equality, so a whole vector of ranges can be compared in
// one EXPECT_EQ; the tests below treat the end as exclusive.
struct Range {
  uint64_t start;
  uint64_t end;
  bool operator==(const Range&) const = default;
};

// Copies the ranges in the order ranges() yields them, which is the order the expected vectors are
// written in.
std::vector<Range> RangesOf(const UnreadableRanges& ranges) {
  std::vector<Range> out;
  for (const ByteRange& range : ranges.ranges()) {
    out.push_back({range.start, range.end});
  }
  return out;
}

// One parser input. A refusedLine of 0 means the text must parse, and then unfinished and covered
// are checked; otherwise only the line and the reason are checked.
struct ParseCase {
  const char* name;
  const char* text;
  // Parsed: the unfinished ranges and the bytes covered.
  std::vector<Range> unfinished;
  // The end of the last block. In kDdrescueMap it is 0x120000 + 0xE0000 = 0x200000, and a map with
  // only a status line covers 0.
  uint64_t covered = 0;
  // Refused: the line and a part of the reason (line 0: parses).
  size_t refusedLine = 0;
  const char* reason = "";
};

// What GNU ddrescue 1.27 writes, trimmed.
constexpr char kDdrescueMap[] =
    "# Mapfile. Created by GNU ddrescue version 1.27\n"
    "# Command line: ddrescue /dev/sdb disk.img disk.map\n"
    "# current_pos  current_status  current_pass\n"
    "0x00120000     ?               1\n"
    "#      pos        size  status\n"
    "0x00000000  0x00100000  +\n"
    "0x00100000  0x00001000  -\n"
    "0x00101000  0x00000200  *\n"
    "0x00101200  0x00000E00  /\n"
    "0x00102000  0x0001E000  +\n"
    "0x00120000  0x000E0000  ?\n";

// In the ddrescue case the '-', '*' and '/' blocks run back to back from 0x100000 to 0x102000 and
// merge into one range, the '?' block gives 0x120000 to 0x200000, and '+' blocks give none. In the
// decimal case 01000 is octal, so the '-' block spans 1024 to 1536.
const ParseCase kParseCases[] = {
    {"DdrescueMapMergesAdjacentUnfinishedBlocks",
     kDdrescueMap,
     {{0x100000, 0x102000}, {0x120000, 0x200000}},
     0x200000},
    {"AllFinished", "0x0 + 1\n0x0 0x10000 +\n", {}, 0x10000},
    {"DecimalOctalAndTrailingComments",
     "0 + 1  # done\n\n"
     "0 1024 +   # the start\n"
     "1024 01000 -\n"  // octal 512
     "1536 0x200 +\n",
     {{1024, 1536}},
     2048},
    {"LogfileWithoutPassNumber",
     "# Rescue Logfile. Created by GNU ddrescue version 1.19\r\n"
     "0x00000000 +\r\n"
     "0x00000000 0x00000400 ?\r\n",
     {{0, 0x400}},
     0x400},
    {"StatusLineOnlyCoversNothing", "0 ? 1\n", {}, 0},
    {"EmptyTextHasNoStatusLine", "", {}, 0, 1, "no status line"},
    {"OnlyCommentsHaveNoStatusLine", "# a\n# b\n", {}, 0, 2, "no status line"},
    {"StatusLineWithOneField", "0x0\n0 512 +\n", {}, 0, 1, "status line"},
    {"UnknownRescueStatus", "0 X 1\n", {}, 0, 1, "unknown rescue status 'X'"},
    {"PassNumberZero", "0 + 0\n", {}, 0, 1, "pass number is 0"},
    {"BlockWithTwoFields",
     "0 + 1\n0 512\n",
     {},
     0,
     2,
     "block line is not 'position size status'"},
    {"BlockWithFourFields",
     "0 + 1\n0 512 + +\n",
     {},
     0,
     2,
     "block line is not"},
    {"FirstBlockNotAtZero",
     "0 + 1\n0x200 0x200 +\n",
     {},
     0,
     2,
     "first block starts at 0x200, not at 0"},
    {"GapBetweenBlocks",
     "0 + 1\n0 0x200 +\n0x200 0x200 -\n0x600 0x200 +\n",
     {},
     0,
     4,
     "block does not start where the one before ended (0x600 instead of "
     "0x400)"},
    {"OverlappingBlocks",
     "0 + 1\n0 0x400 +\n0x200 0x200 -\n",
     {},
     0,
     3,
     "block does not start where the one before ended"},
    {"BlocksOutOfOrder",
     "0 + 1\n0 0x200 +\n0 0x200 +\n",
     {},
     0,
     3,
     "block does not start where"},
    {"SizeZero", "0 + 1\n0 0 +\n", {}, 0, 2, "block size is 0"},
    {"UnknownBlockStatus",
     "0 + 1\n0 512 F\n",
     {},
     0,
     2,
     "unknown block status 'F'"},
    {"NegativeNumber",
     "0 + 1\n-1 512 +\n",
     {},
     0,
     2,
     "'-1' is not a non-negative integer"},
    {"HexWithoutDigits",
     "0 + 1\n0x 512 +\n",
     {},
     0,
     2,
     "'0x' is not a non-negative integer"},
    {"BadOctalDigit", "0 + 1\n0 09 +\n", {}, 0, 2, "'09' is not"},
    {"HashInsideAFieldIsNoComment",
     "0 + 1\n0 512#x +\n",
     {},
     0,
     2,
     "'512#x' is not"},
    {"LongFieldIsCutInTheReason",
     "0 + 1\n0 1234567890123456789012345678901234567890123456789 +\n",
     {},
     0,
     2,
     "'1234567890123456789012345678901234567890...' does not fit 64 bits"},
    {"NumberPast64Bits",
     "0 + 1\n0 0x10000000000000000 +\n",
     {},
     0,
     2,
     "does not fit 64 bits"},
    {"BlockEndPast64Bits",
     "0 + 1\n0 0x8000000000000000 +\n0x8000000000000000 0x8000000000000000 "
     "-\n",
     {},
     0,
     3,
     "block ends past 2^64"},
};

class RescueMapParseTest : public ::testing::TestWithParam<ParseCase> {};

// ParseRescueMap yields either a map or an error, never both. Describe() is used only as the
// failure message.
TEST_P(RescueMapParseTest, GivesRangesOrTheRefusedLine) {
  const ParseCase& c = GetParam();
  const RescueMapParse parsed = ParseRescueMap(c.text);
  if (c.refusedLine == 0) {
    // An ASSERT, so parsed.map is never dereferenced when it is empty.
    ASSERT_TRUE(parsed.map.has_value()) << parsed.error.Describe();
    EXPECT_EQ(RangesOf(parsed.map->unfinished), c.unfinished);
    EXPECT_EQ(parsed.map->coveredBytes, c.covered);
  } else {
    ASSERT_FALSE(parsed.map.has_value());
    EXPECT_EQ(parsed.error.line, c.refusedLine) << parsed.error.Describe();
    // The reason is matched with find, so a case only needs a distinctive part of it, as the
    // truncated expectations above rely on.
    EXPECT_NE(parsed.error.reason.find(c.reason), std::string::npos)
        << parsed.error.Describe();
  }
}

// Each instance is named by the case's name field, so those names must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, RescueMapParseTest,
                         ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(RescueMapErrorTest, DescribeNamesTheLine) {
  const RescueMapParse parsed =
      ParseRescueMap("# head\n0 + 1\n0 0x200 +\n0x400 0x200 +\n");
  ASSERT_FALSE(parsed.map);
  EXPECT_EQ(parsed.error.Describe(),
            "line 4: block does not start where the one before ended (0x400 "
            "instead of 0x200)");
}

TEST(RescueMapCoverageTest, ShortOfTheSourceIsRefusedAtTheLastBlock) {
  const RescueMapParse parsed =
      ParseRescueMap("0 + 1\n0 0x200 +\n0x200 0x200 -\n# end\n");
  ASSERT_TRUE(parsed.map);
  const std::optional<RescueMapError> shortOfSource =
      CheckMapCoversSource(*parsed.map, 0x1000);
  ASSERT_TRUE(shortOfSource);
  EXPECT_EQ(shortOfSource->Describe(),
            "line 3: the map ends at byte 0x400, before the end of the source "
            "at 0x1000");
  // Exactly the source, or past its end (the rescue stopped before it
  // wrote the image's end): accepted.
  EXPECT_FALSE(CheckMapCoversSource(*parsed.map, 0x400));
  EXPECT_FALSE(CheckMapCoversSource(*parsed.map, 0x300));
}

// Overlaps takes a start and a length against the half-open ranges [100,200) and [300,400).
// (0,100) stops at byte 99, while (0,101) reaches byte 100. A span whose end would pass 2^64 is
// still judged by its real bytes rather than a wrapped end, and a zero length overlaps nothing.
// TotalBytes is 100 + 100.
TEST(UnreadableRangesTest, OverlapsLooksAtEveryByteOfTheSpan) {
  UnreadableRanges ranges;
  ranges.Append(100, 200);
  ranges.Append(300, 400);
  EXPECT_FALSE(ranges.Overlaps(0, 100));  // ends where a range starts
  EXPECT_TRUE(ranges.Overlaps(0, 101));
  EXPECT_TRUE(ranges.Overlaps(199, 1));
  EXPECT_FALSE(ranges.Overlaps(200, 100));  // the gap between them
  EXPECT_TRUE(ranges.Overlaps(150, 1000));
  EXPECT_FALSE(ranges.Overlaps(400, UINT64_MAX));  // runs past 2^64
  EXPECT_TRUE(ranges.Overlaps(350, UINT64_MAX));
  EXPECT_FALSE(ranges.Overlaps(150, 0));
  EXPECT_EQ(ranges.TotalBytes(), 200u);
}

// A range that touches or lies inside the last one is merged into it, and an empty one adds
// nothing.
TEST(UnreadableRangesTest, AppendMergesTouchingRanges) {
  UnreadableRanges ranges;
  ranges.Append(0, 10);
  ranges.Append(10, 20);
  ranges.Append(5, 15);   // inside the last
  ranges.Append(30, 30);  // empty
  EXPECT_EQ(RangesOf(ranges), (std::vector<Range>{{0, 20}}));
}

// CountTouchedUnits takes a start, a unit size and a unit count. For (0, 1024, 10): cluster 0
// holds bytes 1000 to 1023, cluster 1 holds two pieces but counts once, and 3000 to 5000 touches
// clusters 2, 3 and 4, giving 5. A unit size of 0 counts nothing.
TEST(UnreadableRangesTest, CountTouchedUnitsCountsEachClusterOnce) {
  UnreadableRanges ranges;
  // Of 1024-byte clusters:
  ranges.Append(1000, 1100);  // the end of cluster 0, the start of 1
  ranges.Append(1200, 1300);  // cluster 1 again
  ranges.Append(3000, 5000);  // clusters 2 to 4
  EXPECT_EQ(ranges.CountTouchedUnits(0, 1024, 10), 5u);
  EXPECT_EQ(ranges.CountTouchedUnits(1024, 1024, 1), 1u);
  // A run that starts inside a range and ends before the last.
  EXPECT_EQ(ranges.CountTouchedUnits(4096, 1024, 1), 1u);
  EXPECT_EQ(ranges.CountTouchedUnits(5120, 1024, 100), 0u);
  // A run of a size past 2^64 counts up to its own units only.
  EXPECT_EQ(ranges.CountTouchedUnits(0, 1024, UINT64_MAX), 5u);
  EXPECT_EQ(ranges.CountTouchedUnits(0, 0, 10), 0u);
}

// A 4 KiB image of eight sectors and a map whose '-' block covers sector 2.
class MappedReaderTest : public ::testing::Test {
 protected:
  // 4096 bytes of 0x5A are eight 512-byte sectors, and 0x1000 is the size each map below must
  // reach.
  void SetUp() override {
    image_ = dir_.path() / "disk.img";
    testing::WriteFile(image_, std::vector<uint8_t>(4096, 0x5A));
  }

  std::filesystem::path WriteMap(const std::string& name,
                                 const std::string& text) {
    const std::filesystem::path path = dir_.path() / name;
    std::ofstream(path) << text;
    return path;
  }

  // Returns null when the map is refused, and the reason lands in errors_, the same record the
  // reader writes to.
  std::shared_ptr<const SourceMap> Load(const std::string& volumePath,
                                        const std::filesystem::path& map) {
    return LoadSourceMap(volumePath, map.string(), errors_);
  }

  TempDir dir_;
  std::filesystem::path image_;
  ErrorRecord errors_;
  // errors_ is declared before reader_, so it is already constructed when reader_ is built from
  // it.
  VolumeReader reader_{errors_};
};

// The '-' block from 0x400 to 0x600 is exactly sector 2 (1024 / 512). Sectors 1 and 3 still read,
// but a 4096-byte read spanning sector 2 fails. Of four 1024-byte units, only unit 1 (bytes 1024
// to 2047) is touched.
TEST_F(MappedReaderTest, ReadTouchingAnUnreadBlockFailsWithIoError) {
  const auto map =
      Load(image_.string(), WriteMap("disk.map",
                                     "0 + 1\n0 0x400 +\n0x400 0x200 "
                                     "-\n0x600 0xA00 +\n"));
  ASSERT_NE(map, nullptr) << errors_.Read().text;
  reader_.UseSourceMap(map);
  ASSERT_TRUE(reader_.Open(FromUtf8(image_.string())));
  EXPECT_TRUE(reader_.hasUnreadableRanges());
  std::vector<std::byte> sector(512);
  EXPECT_TRUE(reader_.ReadSectors(1, sector));
  EXPECT_FALSE(reader_.ReadSectors(2, sector));
  EXPECT_EQ(errors_.Read().code, EIO);
  EXPECT_TRUE(reader_.ReadSectors(3, sector));
  std::vector<std::byte> all(4096);
  EXPECT_FALSE(reader_.ReadAt(0, all));
  EXPECT_EQ(reader_.CountUnreadableUnits(0, 1024, 4), 1u);
  // Without the map the same bytes read.
  reader_.Close();
  reader_.UseSourceMap(nullptr);
  ASSERT_TRUE(reader_.Open(FromUtf8(image_.string())));
  EXPECT_TRUE(reader_.ReadAt(0, all));
  EXPECT_FALSE(reader_.hasUnreadableRanges());
}

// Map positions count from the whole source, so partition byte 0 is source byte 1024, the '-'
// block. Six 512-byte units of the partition cover source bytes 1024 to 4095, and only the first
// is unreadable.
TEST_F(MappedReaderTest, PositionsOfAPartitionCountFromTheSourceStart) {
  const auto map = Load(OffsetPath(image_.string(), 1024),
                        WriteMap("disk.map",
                                 "0 + 1\n0 0x400 +\n0x400 0x200 "
                                 "-\n0x600 0xA00 +\n"));
  ASSERT_NE(map, nullptr) << errors_.Read().text;
  reader_.UseSourceMap(map);
  ASSERT_TRUE(reader_.Open(FromUtf8(OffsetPath(image_.string(), 1024))));
  std::vector<std::byte> sector(512);
  EXPECT_FALSE(reader_.ReadAt(0, sector));  // source byte 1024
  EXPECT_TRUE(reader_.ReadAt(512, sector));
  EXPECT_EQ(reader_.CountUnreadableUnits(0, 512, 6), 1u);
}

// The map is loaded for image_, yet the reader opens other.img. The all-'-' map then does not
// apply, and every byte reads.
TEST_F(MappedReaderTest, AnotherSourceReadsWithoutTheMap) {
  const auto map =
      Load(image_.string(), WriteMap("disk.map", "0 + 1\n0 0x1000 -\n"));
  ASSERT_NE(map, nullptr);
  const std::filesystem::path other = dir_.path() / "other.img";
  testing::WriteFile(other, std::vector<uint8_t>(4096, 1));
  reader_.UseSourceMap(map);
  ASSERT_TRUE(reader_.Open(FromUtf8(other.string())));
  std::vector<std::byte> all(4096);
  EXPECT_TRUE(reader_.ReadAt(0, all));
  EXPECT_FALSE(reader_.hasUnreadableRanges());
}

TEST_F(MappedReaderTest, MapShortOfTheImageIsRefusedWithItsLastLine) {
  EXPECT_EQ(Load(image_.string(),
                 WriteMap("short.map", "0 + 1\n0 0x200 +\n0x200 0x200 -\n")),
            nullptr);
  EXPECT_EQ(errors_.Read().code,
            static_cast<int32_t>(EngineError::kRescueMapBad));
  EXPECT_EQ(errors_.Read().text,
            "line 3: the map ends at byte 0x400, before the end of the source "
            "at 0x1000");
  // Past the image's end: the rescue stopped before writing it.
  EXPECT_NE(Load(image_.string(),
                 WriteMap("long.map", "0 ? 1\n0 0x1000 +\n0x1000 0x1000 ?\n")),
            nullptr);
}

// The code recorded is EINVAL, from the folder given as the source, not the map's own error code.
TEST_F(MappedReaderTest, SourceThatIsNoDeviceOrFileHasNoMap) {
  EXPECT_EQ(Load(dir_.path().string(), WriteMap("disk.map", "0 + 1\n")),
            nullptr);
  EXPECT_EQ(errors_.Read().code, EINVAL);
}

// A missing map file records the system's ENOENT, while a folder passed as the map path records
// EINVAL.
TEST_F(MappedReaderTest, MissingMapFileRecordsTheSystemError) {
  EXPECT_EQ(Load(image_.string(), dir_.path() / "none.map"), nullptr);
  EXPECT_EQ(errors_.Read().code, ENOENT);
  EXPECT_EQ(Load(image_.string(), dir_.path()), nullptr);  // a folder
  EXPECT_EQ(errors_.Read().code, EINVAL);
}

}  // namespace
}  // namespace undel::drives
