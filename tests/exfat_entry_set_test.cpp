// The exFAT entry set decoder and timestamps on hand-built bytes: one fault
// per case.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "engine/exfat/entry_set.h"
#include "engine/exfat/exfat_time.h"
#include "tests/exfat_volume_builder.h"

namespace {

using namespace undel::exfat;
using undel::testing::ExfatOffset;
using undel::testing::ExfatSetLayout;
using undel::testing::ExfatStamp;
using undel::testing::ExfatVolumeBuilder;

// The bytes of one set as the builder lays it out in a root directory.
std::vector<uint8_t> SetBytes(const ExfatSetLayout& layout) {
  // Clusters of 2^3 sectors, so 4096 bytes each, and 600 of them. The root already holds the
  // 32-byte bitmap entry, so AddSet returns 32, and the copy from there to the root's end holds
  // this set's bytes alone.
  ExfatVolumeBuilder volume(3, 600);
  const size_t at = volume.AddSet(layout);
  return std::vector<uint8_t>(volume.root().begin() + at, volume.root().end());
}

// Hands the vector to DecodeEntrySet as a read-only byte span.
EntrySetResult Decode(const std::vector<uint8_t>& bytes) {
  return DecodeEntrySet(std::as_bytes(std::span(bytes)));
}

// A live file at cluster 4 whose 100 bytes are all valid. Flags and the stamp keep the builder's
// defaults.
ExfatSetLayout File(std::u16string name) {
  return ExfatSetLayout{.name = std::move(name),
                        .firstCluster = 4,
                        .dataLength = 100,
                        .validDataLength = 100};
}

TEST(ExfatEntrySet, LiveSetDecodesWithItsChecksum) {
  const EntrySetResult result = Decode(SetBytes(File(u"notes.txt")));
  ASSERT_EQ(result.kind, EntrySetResult::Kind::kParsed);
  EXPECT_EQ(result.set.name, u"notes.txt");
  EXPECT_TRUE(result.set.checksumMatches);
  EXPECT_FALSE(result.set.deleted);
  // "notes.txt" is 9 UTF-16 units, which fit in one name entry of 15. With the File and Stream
  // entries that makes three.
  EXPECT_EQ(result.set.entryCount, 3u);
}

// A deleted set's types lost their in-use bit after the checksum was
// written: the checksum is taken with the bit set again.
TEST(ExfatEntrySet, DeletedSetChecksumStillMatches) {
  ExfatSetLayout layout = File(u"gone.txt");
  layout.deleted = true;
  const EntrySetResult result = Decode(SetBytes(layout));
  ASSERT_EQ(result.kind, EntrySetResult::Kind::kParsed);
  EXPECT_TRUE(result.set.deleted);
  EXPECT_TRUE(result.set.checksumMatches);
}

TEST(ExfatEntrySet, NameOf255UnitsTakesSeventeenEntries) {
  const std::u16string name(255, u'x');
  const EntrySetResult result = Decode(SetBytes(File(name)));
  ASSERT_EQ(result.kind, EntrySetResult::Kind::kParsed);
  EXPECT_EQ(result.set.name, name);
  // 255 units over 15 per name entry gives 17 name entries. The File and Stream entries bring the
  // count to 19.
  EXPECT_EQ(result.set.entryCount, 19u);
  EXPECT_TRUE(result.set.checksumMatches);
}

TEST(ExfatEntrySet, ValidDataLengthAboveTheSizeIsCutToIt) {
  ExfatSetLayout layout = File(u"a.bin");
  // The builder writes 5000 as stored, above the data length of 100. The decoder's result must
  // clamp it to 100.
  layout.validDataLength = 5000;
  const EntrySetResult result = Decode(SetBytes(layout));
  ASSERT_EQ(result.kind, EntrySetResult::Kind::kParsed);
  EXPECT_EQ(result.set.validDataLength, 100u);
}

struct RefusedCase {
  const char* name;
  // The File entry is at 0, the Stream entry at 32 and the first name entry at 64.
  size_t offset;  // byte of the set to change
  uint8_t value;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedEntrySet : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedEntrySet, IsCorruptWithAReason) {
  std::vector<uint8_t> bytes = SetBytes(File(u"name.txt"));
  bytes[GetParam().offset] = GetParam().value;
  const EntrySetResult result = Decode(bytes);
  EXPECT_EQ(result.kind, EntrySetResult::Kind::kCorrupt);
  EXPECT_FALSE(result.refusal.empty());
}

// The set has three entries of 32 bytes. A secondary count of 1 leaves no room for the name entry,
// and 19 claims far more entries than the 96 bytes hold. 0xC1 puts a name type where the Stream
// must be, and 0x40 is the Stream type without its in-use bit while the File entry keeps it. 0xE0
// replaces the name entry's type, and bytes 66 and 67 hold the first name unit.
INSTANTIATE_TEST_SUITE_P(
    ExfatEntrySet, RefusedEntrySet,
    ::testing::Values(RefusedCase{"SecondaryCountOne", 1, 1},
                      RefusedCase{"SecondaryCountNineteen", 1, 19},
                      RefusedCase{"NoStreamAfterFile", 32, 0xC1},
                      RefusedCase{"DeletedStreamInLiveSet", 32, 0x40},
                      RefusedCase{"NameLengthZero", 32 + 3, 0},
                      RefusedCase{"NoNameEntry", 64, 0xE0},
                      RefusedCase{"SlashInName", 64 + 2, '/'},
                      RefusedCase{"ControlCharacterInName", 64 + 2, 0x07}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExfatEntrySet, NotAFileEntryIsNotASet) {
  std::vector<uint8_t> bytes = SetBytes(File(u"x"));
  // 0xC0 is the Stream type, so the first entry is not a File entry (0x85). The decoder reports no
  // set rather than a damaged one.
  bytes[0] = 0xC0;
  EXPECT_EQ(Decode(bytes).kind, EntrySetResult::Kind::kNotASet);
}

struct TimeCase {
  const char* name;
  ExfatTimestamp time;
  const char* utc;  // "" when the stamp is no valid time
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

// File time is in 100 ns ticks from 1601. Dividing by 10^7 gives seconds, and 11,644,473,600
// seconds moves the count to the 1970 base of time_t. Zero stands for no valid time and gives "".
// The fraction is hundredths of a second printed without padding: 0 gives ".0" and 99 gives ".99".
std::string UtcText(uint64_t fileTime) {
  if (fileTime == 0) return "";
  const std::time_t seconds =
      static_cast<std::time_t>(fileTime / 10'000'000) - 11'644'473'600;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return text + std::string(".") +
         std::to_string(fileTime % 10'000'000 / 100'000);
}

class ExfatTimeTable : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ExfatTimeTable, GivesUtc) {
  EXPECT_EQ(UtcText(FileTimeOf(GetParam().time)), GetParam().utc);
}

INSTANTIATE_TEST_SUITE_P(
    ExfatTime, ExfatTimeTable,
    ::testing::Values(
        TimeCase{"OffsetEastHalfHour",
                 {ExfatStamp(2023, 2, 3, 16, 48, 44), 0, ExfatOffset(330)},
                 "2023-02-03T11:18:44.0"},
        TimeCase{"OffsetWestFiveHours",
                 {ExfatStamp(2023, 6, 15, 22, 0, 0), 0, ExfatOffset(-300)},
                 "2023-06-16T03:00:00.0"},
        TimeCase{"TenMsPartAddsUpToOneSecond",
                 {ExfatStamp(2021, 1, 1, 0, 0, 0), 199, ExfatOffset(0)},
                 "2021-01-01T00:00:01.99"},
        TimeCase{"LeapDay2024",
                 {ExfatStamp(2024, 2, 29, 12, 0, 0), 0, ExfatOffset(0)},
                 "2024-02-29T12:00:00.0"},
        TimeCase{"NoLeapDay2100",
                 {ExfatStamp(2100, 2, 29, 12, 0, 0), 0, ExfatOffset(0)},
                 ""},
        TimeCase{"MonthZero",
                 {ExfatStamp(2021, 0, 1, 0, 0, 0), 0, ExfatOffset(0)},
                 ""},
        TimeCase{"Hour24",
                 {ExfatStamp(2021, 1, 1, 24, 0, 0), 0, ExfatOffset(0)},
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExfatTime, OffsetWithoutItsValidBitIsNone) {
  // 0x16 lacks the 0x80 valid bit, so it gives no offset. The low seven bits are signed in
  // 15-minute units: 0x40 reads as -64, which is -960 minutes, and 0x3F reads as 63, which is 945
  // minutes.
  EXPECT_FALSE(UtcOffsetMinutes(0x16).has_value());
  EXPECT_EQ(UtcOffsetMinutes(0x80 | 0x40), -64 * 15);
  EXPECT_EQ(UtcOffsetMinutes(0x80 | 0x3F), 63 * 15);
}

}  // namespace
