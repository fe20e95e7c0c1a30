// Decoders of FAT directory data: dates and times, short and long names,
// dot entries, the plausibility check of leftovers and the name check.
#include <gtest/gtest.h>

#include "engine/entry_name.h"
#include "engine/fat/directory_entry.h"
#include "engine/fat/dos_date_time.h"
#include "engine/fat/long_name.h"
#include "engine/fat/short_name.h"
#include "tests/fat_volume_builder.h"

namespace undel::fat {
namespace {

using namespace undel::testing;

// Packs a date the way these tests expect FAT to store it: years since 1980 from bit 9 up, the
// month in bits 5 to 8 and the day in bits 0 to 4. Date(2021, 6, 8) gives (41 << 9) | (6 << 5) | 8
// = 21192. Nothing is checked, so a month of 13 or a day of 0 is packed as given, which the
// invalid cases below need.
constexpr uint16_t Date(unsigned year, unsigned month, unsigned day) {
  return uint16_t(((year - 1980) << 9) | (month << 5) | day);
}
// Packs a time with hours from bit 11 up, minutes in bits 5 to 10 and the seconds halved in bits 0
// to 4. Time(23, 59, 29) therefore stands for 23:59:58, and a field of 30 stands for second 60.
constexpr uint16_t Time(unsigned hours, unsigned minutes, unsigned twoSeconds) {
  return uint16_t((hours << 11) | (minutes << 5) | twoSeconds);
}

// The fixed-extent span needs the vector to hold exactly kDirEntrySize bytes, one directory entry.
std::span<const std::byte, kDirEntrySize> Bytes(const std::vector<uint8_t>& v) {
  return std::span<const std::byte, kDirEntrySize>(AsBytes(v));
}

// One case holds a readable name, the 16-bit word given to the checker and the verdict the checker
// must return.
struct WordCase {
  const char* name;
  uint16_t word;
  bool valid;
};
// gtest prints a parameter through this overload, so a failure shows the case's name and not its
// raw fields.
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.name; }

class FatDateTest : public ::testing::TestWithParam<WordCase> {};
TEST_P(FatDateTest, StrictCheck) {
  EXPECT_EQ(IsValidFatDate(GetParam().word), GetParam().valid);
}
// Word 0 fails because it packs month 0 and day 0. The year 2000 is a leap year because it divides
// by 400, and 2100 is not. The year 2107 is the last one the 7-bit year field can reach, since
// 1980 + 127 = 2107.
INSTANTIATE_TEST_SUITE_P(
    DosDateTime, FatDateTest,
    ::testing::Values(WordCase{"ZeroWordHasMonthZero", 0x0000, false},
                      WordCase{"DayZero", Date(2021, 6, 0), false},
                      WordCase{"MonthThirteen", Date(2021, 13, 1), false},
                      WordCase{"LeapDay1984", Date(1984, 2, 29), true},
                      WordCase{"LeapDay1983", Date(1983, 2, 29), false},
                      WordCase{"LeapDay2000DivisibleBy400", Date(2000, 2, 29),
                               true},
                      WordCase{"LeapDay2100NotLeap", Date(2100, 2, 29), false},
                      WordCase{"April31", Date(2021, 4, 31), false},
                      WordCase{"November30", Date(2021, 11, 30), true},
                      WordCase{"January31", Date(2021, 1, 31), true},
                      WordCase{"LastYear2107", Date(2107, 12, 31), true}));

class FatTimeTest : public ::testing::TestWithParam<WordCase> {};
TEST_P(FatTimeTest, StrictCheck) {
  EXPECT_EQ(IsValidFatTime(GetParam().word), GetParam().valid);
}
// The seconds field accepts 0 to 29 and also 30, which is second 60. It refuses 31, as it refuses
// hour 24 and minute 60.
INSTANTIATE_TEST_SUITE_P(
    DosDateTime, FatTimeTest,
    ::testing::Values(WordCase{"Midnight", Time(0, 0, 0), true},
                      WordCase{"SecondsField29", Time(23, 59, 29), true},
                      WordCase{"LeapSecond235960", Time(23, 59, 30), true},
                      WordCase{"SecondsField31", Time(23, 59, 31), false},
                      WordCase{"Hour24", Time(24, 0, 0), false},
                      WordCase{"Minute60", Time(12, 60, 0), false}));

// std::tm counts years from 1900 and months from 0, so these fields mean 2021-06-08 13:03:43.
// Second 43 packs as field 21, which is 42 seconds.
TEST(DosDateTime, EncodesLocalTime) {
  std::tm local{};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 5;
  local.tm_mday = 8;
  local.tm_hour = 13;
  local.tm_min = 3;
  local.tm_sec = 43;
  EXPECT_EQ(FatDateOf(local), kSomeDate);
  EXPECT_EQ(FatTimeOf(local), kSomeTime);  // seconds rounded down to even
}

// bytes11 holds the 8 base and 3 extension bytes as they lie in the entry, padded with blanks.
struct ShortNameCase {
  const char* name;
  const char* bytes11;
  std::u16string shortName;
  uint8_t caseFlags = 0;  // byte 0x0C
};
void PrintTo(const ShortNameCase& c, std::ostream* os) { *os << c.name; }

class ShortNameTest : public ::testing::TestWithParam<ShortNameCase> {};
TEST_P(ShortNameTest, ReadsBaseAndExtension) {
  // Builds an entry with attributes 0x20, first cluster 5 and size 1. Only byte 0x0C is then
  // replaced, so the case flags are the one thing that differs between cases.
  auto entry = ShortEntry(GetParam().bytes11, 0x20, 5, 1);
  entry[0x0C] = GetParam().caseFlags;
  EXPECT_EQ(ShortNameOf(Bytes(entry)), GetParam().shortName);
}
// Trailing blanks are cut and the dot appears only before a non-empty extension. A first byte of
// 0xE5 reads as 'x'. Byte 0x82 maps through code page 437 to é. Flag 0x08 lower-cases the base and
// 0x10 the extension. Only ASCII letters fold, so é is left as it is.
INSTANTIATE_TEST_SUITE_P(
    FatNames, ShortNameTest,
    ::testing::Values(
        ShortNameCase{"BaseAndExtension", "REPORT  DOC", u"REPORT.DOC"},
        ShortNameCase{"NoExtension", "README     ", u"README"},
        ShortNameCase{"DeletedLosesItsFirstLetter",
                      "\xE5"
                      "EPORT  DOC",
                      u"xEPORT.DOC"},
        ShortNameCase{"CodePage437", "CAF\x82    TXT", u"CAF\u00E9.TXT"},
        ShortNameCase{"BlankInsideKept", "MY FILE TXT", u"MY FILE.TXT"},
        ShortNameCase{"AllBlank", "           ", u""},
        ShortNameCase{"LowerCaseBase", "NOTES   TXT", u"notes.TXT", 0x08},
        ShortNameCase{"LowerCaseExtension", "NOTES   TXT", u"NOTES.txt", 0x10},
        ShortNameCase{"LowerCaseDeleted",
                      "\xE5"
                      "OTES   TXT",
                      u"xotes.txt", 0x18},
        ShortNameCase{"OnlyAsciiFolds", "CAF\x82    TXT", u"caf\u00E9.txt",
                      0x18}));

TEST(FatNames, LongNameIsCollectedBackToFrontUpToItsEnd) {
  // Pieces hold 13 UTF-16 units each, so the 17 characters need two pieces ahead of the short
  // entry, and the last piece is stored first.
  const auto entries =
      LongNamedEntry(u"Annual report.doc", "ANNUAL~1DOC", 0x20, 5, 100);
  ASSERT_EQ(entries.size(), 3u);  // two pieces and the short entry
  LongNameCollector collector;
  collector.TakePiece(Bytes(entries[0]));  // "doc", 0x0000, 0xFFFF padding
  collector.TakePiece(Bytes(entries[1]));  // "Annual report"
  EXPECT_EQ(collector.Name(), u"Annual report.doc");
  // Clear lets the next entry start a fresh name; with no pieces held, Name returns an empty
  // string.
  collector.Clear();
  EXPECT_TRUE(collector.empty());
  EXPECT_EQ(collector.Name(), u"");
}

// The pieces carry a sequence number and the short name's checksum; the
// checksum no longer matches once deletion has overwritten the short name's
// first byte, so neither is checked and every piece met is taken.
TEST(FatNames, PiecesAreTakenWhateverTheirChecksumAndSequence) {
  LongNameCollector collector;
  // This piece comes first in disk order, so it ends up last: each piece taken is put in front of
  // the ones already held, giving "ABCDEFGHIJKLM" followed by "tail".
  collector.TakePiece(Bytes(LongNamePiece(0x07, u"tail", 0x00)));
  collector.TakePiece(Bytes(LongNamePiece(0x45, u"ABCDEFGHIJKLM", 0x99)));
  EXPECT_EQ(collector.Name(), u"ABCDEFGHIJKLMtail");
}

TEST(FatDirectoryEntry, DecodesTheFields) {
  // Cluster 0x00031234 needs more than 16 bits, so this checks that the decoder joins the entry's
  // high and low cluster words.
  std::vector<uint8_t> raw = ShortEntry("REPORT  DOC", 0x21, 0x00031234, 4106);
  PutU8(raw, kDeCaseFlags, 0x18);
  const DirectoryEntry e = DecodeDirectoryEntry(Bytes(raw));
  EXPECT_EQ(e.firstCluster, 0x00031234u);
  EXPECT_EQ(e.size, 4106u);
  // Attribute 0x21 leaves bit 0x10 clear, so the entry is no folder.
  EXPECT_EQ(e.attributes, 0x21);
  EXPECT_EQ(e.caseFlags, 0x18);
  // The creation hundredths and the write date and time are the values ShortEntry writes by
  // default.
  EXPECT_EQ(e.createTenMs, 50);
  EXPECT_EQ(e.writeDate, kSomeDate);
  EXPECT_EQ(e.writeTime, kSomeTime);
  EXPECT_FALSE(e.isFolder());
  EXPECT_FALSE(e.isDeleted());
  // The first byte 0xE5 alone marks the entry as deleted, even though it is a folder.
  EXPECT_TRUE(DecodeDirectoryEntry(Bytes(ShortEntry("\xE5OO", 0x10, 3, 0)))
                  .isDeleted());
}

TEST(FatDirectoryEntry, FolderBeginsWithDotEntries) {
  // The cluster holds 16 entries of 32 bytes; put copies an entry to offset index * 32.
  std::vector<uint8_t> cluster(512, 0);
  const auto put = [&](size_t index, const std::vector<uint8_t>& entry) {
    std::copy(entry.begin(), entry.end(), cluster.begin() + index * 32);
  };
  put(0, ShortEntry(".", kFolderAttr, 5, 0));
  put(1, ShortEntry("..", kFolderAttr, 0, 0));
  // DecodeResult converts to a bool here, and it is true only when both dot entries check out.
  EXPECT_TRUE(HasDotEntries(AsBytes(cluster)));
  // A null field becomes an empty string, so a refusal that names no field fails the comparison
  // instead of reading through a null pointer.
  const auto refusedField = [&](std::span<const std::byte> bytes) {
    const DecodeResult checked = HasDotEntries(bytes);
    EXPECT_EQ(checked.outcome, DecodeOutcome::kNotThisStructure);
    return std::string(checked.field != nullptr ? checked.field : "");
  };
  // 63 bytes is one short of the two 32-byte dot entries.
  EXPECT_EQ(refusedField(AsBytes(cluster).first(63)), "cluster size");

  // Each put below rewrites only the ".." entry, so every refusal comes from the single field it
  // breaks: first the attributes, then the size, then the name.
  put(1, ShortEntry("..", 0x20, 0, 0));  // not a folder
  EXPECT_EQ(refusedField(AsBytes(cluster)), "attributes");
  put(1, ShortEntry("..", kFolderAttr, 0, 7));  // a size
  EXPECT_EQ(refusedField(AsBytes(cluster)), "size");
  put(1, ShortEntry("DOTDOT", kFolderAttr, 0, 0));
  EXPECT_EQ(refusedField(AsBytes(cluster)), "name");
}

struct LeftoverCase {
  const char* name;
  // When width is 0 the entry stays untouched; otherwise PutLe writes value little-endian over
  // width bytes at offset.
  size_t offset;  // of the byte or word to change, or 0 for none
  unsigned width;
  uint32_t value;
  const char* refusedField;  // null: plausible
};
void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }

class LeftoverTest : public ::testing::TestWithParam<LeftoverCase> {};
TEST_P(LeftoverTest, StrictCheck) {
  const LeftoverCase& c = GetParam();
  // 100 clusters of 512 bytes: the data area holds 51200 bytes.
  const std::vector<uint8_t> boot = FatBootSector({.totalSectors = 103});
  const FatGeometry g = *ParseFatBootSector(
      std::span<const std::byte, kBootSectorSize>(AsBytes(boot)));
  // The base entry, with cluster 5, size 100 and the default dates, passes the check; each case
  // changes one field.
  std::vector<uint8_t> raw = ShortEntry("LEFTOVERTXT", 0x20, 5, 100);
  if (c.width != 0) PutLe(raw, c.offset, c.value, c.width);
  const DecodeResult checked =
      IsPlausibleLeftover(DecodeDirectoryEntry(Bytes(raw)), g);
  EXPECT_EQ(checked.outcome, c.refusedField == nullptr
                                 ? DecodeOutcome::kParsed
                                 : DecodeOutcome::kNotThisStructure);
  EXPECT_STREQ(checked.field, c.refusedField);
}
// A first byte of 0xE5 passes, but a blank or a control byte in the name fails. Hundredths may go
// up to 199. Only case bits 0x08 and 0x10 are allowed. First clusters must lie from 2 to 101, and
// the size must stay below the data area's 51200 bytes. The write date must be valid, while zero
// creation and access fields pass.
INSTANTIATE_TEST_SUITE_P(
    FatDirectoryEntry, LeftoverTest,
    ::testing::Values(
        LeftoverCase{"Plausible", 0, 0, 0, nullptr},
        LeftoverCase{"DeletedIsPlausible", kDeName, 1, 0xE5, nullptr},
        LeftoverCase{"BlankFirstByte", kDeName, 1, ' ', "name"},
        LeftoverCase{"NulInName", kDeName + 9, 1, 0x00, "name"},
        LeftoverCase{"TabInName", kDeName + 3, 1, 0x09, "name"},
        LeftoverCase{"CarriageReturnInName", kDeName + 3, 1, 0x0D, "name"},
        LeftoverCase{"HundredthsOf50", kDeCreateTenMs, 1, 50, nullptr},
        // Windows and Linux write 0 to 199, as the format allows.
        LeftoverCase{"HundredthsOf150", kDeCreateTenMs, 1, 150, nullptr},
        LeftoverCase{"HundredthsOf199", kDeCreateTenMs, 1, 199, nullptr},
        LeftoverCase{"HundredthsOf200", kDeCreateTenMs, 1, 200,
                     "creation hundredths"},
        LeftoverCase{"LowerCaseBaseMark", kDeCaseFlags, 1, 0x08, nullptr},
        LeftoverCase{"LowerCaseBothMarks", kDeCaseFlags, 1, 0x18, nullptr},
        LeftoverCase{"OtherCaseByteBit", kDeCaseFlags, 1, 0x01, "case flags"},
        LeftoverCase{"CaseMarkAndOtherBit", kDeCaseFlags, 1, 0x28,
                     "case flags"},
        LeftoverCase{"ReservedAttributeBit", kDeAttributes, 1, 0x60,
                     "attributes"},
        LeftoverCase{"FirstClusterOne", kDeClusterLow, 2, 1, "first cluster"},
        LeftoverCase{"FirstClusterPastTheEnd", kDeClusterLow, 2, 102,
                     "first cluster"},
        LeftoverCase{"LastCluster", kDeClusterLow, 2, 101, nullptr},
        LeftoverCase{"WriteDateInvalid", kDeWriteDate, 2, 0, "write date"},
        // The creation time and date and the access date are optional:
        // cameras and older systems leave them 0.
        LeftoverCase{"AccessDateZero", kDeAccessDate, 2, 0, nullptr},
        LeftoverCase{"AccessDateMonth13", kDeAccessDate, 2, (13u << 5) | 1,
                     "access date"},
        LeftoverCase{"CreateDateZero", kDeCreateDate, 2, 0, nullptr},
        LeftoverCase{"CreateDateDay0", kDeCreateDate, 2, 1u << 5,
                     "creation date"},
        LeftoverCase{"CreateTimeZero", kDeCreateTime, 2, 0, nullptr},
        LeftoverCase{"WriteTimeLeapSecond", kDeWriteTime, 2, 30, nullptr},
        LeftoverCase{"WriteTimeSecondsField31", kDeWriteTime, 2, 31,
                     "write time"},
        LeftoverCase{"CreateTimeInvalid", kDeCreateTime, 2, 24u << 11,
                     "creation time"},
        LeftoverCase{"WriteTimeInvalid", kDeWriteTime, 2, 60u << 5,
                     "write time"},
        LeftoverCase{"SizeJustBelowTheDataArea", kDeSize, 4, 51199, nullptr},
        LeftoverCase{"SizeOfTheDataArea", kDeSize, 4, 51200, "size"}));

// A stray entry (one in a cluster that begins no folder) may carry no date
// after the scan: photo data read as an entry gives dates up to 2107.
TEST(FatDirectoryEntry, StrayEntryWithADateAfterTheLatestIsNoise) {
  const std::vector<uint8_t> boot = FatBootSector({.totalSectors = 103});
  const FatGeometry g = *ParseFatBootSector(
      std::span<const std::byte, kBootSectorSize>(AsBytes(boot)));
  const uint16_t latest = kSomeDate;  // 2021-06-08
  // Adding one raises only the day field, from 8 to 9, since the day sits in the low bits and is
  // below 31.
  const uint16_t dayAfter = kSomeDate + 1;
  std::vector<uint8_t> raw = ShortEntry("LEFTOVERTXT", 0x20, 5, 100);
  // The entry's default dates equal kSomeDate, so a date equal to the latest one passes.
  EXPECT_TRUE(IsPlausibleLeftover(DecodeDirectoryEntry(Bytes(raw)), g, latest));
  const std::pair<size_t, const char*> dateFields[] = {
      {kDeWriteDate, "write date"},
      {kDeCreateDate, "creation date"},
      {kDeAccessDate, "access date"}};
  for (const auto& [field, fieldName] : dateFields) {
    // SCOPED_TRACE adds the field's name to any failure inside this loop turn.
    SCOPED_TRACE(fieldName);
    std::vector<uint8_t> later = raw;
    PutU16(later, field, dayAfter);
    const DirectoryEntry entry = DecodeDirectoryEntry(Bytes(later));
    const DecodeResult checked = IsPlausibleLeftover(entry, g, latest);
    EXPECT_EQ(checked.outcome, DecodeOutcome::kNotThisStructure);
    EXPECT_STREQ(checked.field, fieldName);
    // Without a latest date (a leftover in a folder) it stands.
    EXPECT_TRUE(IsPlausibleLeftover(entry, g));
  }
  // 2107-12-31 is a valid date, as the date cases show, but it lies after the latest date, so the
  // entry is refused.
  PutU16(raw, kDeWriteDate, ((2107 - 1980) << 9) | (12 << 5) | 31);
  EXPECT_FALSE(
      IsPlausibleLeftover(DecodeDirectoryEntry(Bytes(raw)), g, latest));
}

struct NameCase {
  const char16_t* name;
  bool valid;
};
TEST(EntryName, RefusesGarbageNames) {
  const NameCase cases[] = {
      {u"", true},          {u"report.doc", true}, {u"a b", true},
      {u"Отчёт.txt", true}, {u".", false},         {u"..", false},
      {u".hidden", true},   {u"name.", false},     {u"name ", false},
      {u"a/b", false},      {u"a\\b", false},      {u"a*", false},
      {u"a?", false},       {u"a<b", false},       {u"a>b", false},
      {u"a|b", false},      {u"c:", false},        {u"say\"hi", false},
  };
  for (const NameCase& c : cases) {
    // The failure message narrows each UTF-16 unit to a char so that the name can be printed.
    EXPECT_EQ(IsValidEntryName(c.name), c.valid) << std::string(
        std::u16string_view(c.name).begin(), std::u16string_view(c.name).end());
  }
}

}  // namespace
}  // namespace undel::fat
