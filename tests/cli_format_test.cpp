// The command line's formatting of what the engine found: times, quality and
// state words, raw metadata, text conversion and the progress line.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cli/progress.h"
#include "cli/text.h"
#include "display/item_format.h"
#include "interfaces/undelcore.h"
#include "tests/byte_builder.h"

namespace {

using undel::display::FormatDosDateTime;
using undel::display::FormatFileTime;
using undel::display::Quality;
using undel::display::StateWord;
using undel::testing::PutU16;
using undel::testing::PutU32;
using undel::testing::PutU64;

struct FileTimeCase {
  const char* label;
  uint64_t fileTime;
  const char* expected;
};

// FILETIME counts 100-nanosecond ticks from 1601-01-01 UTC. 116444736000000000 ticks are
// 11644473600 seconds, or 134774 days, which lands on the Unix epoch. Adding 9,999,999 ticks, just
// under a second, leaves the seconds at 24. The last two cases format the full unsigned range, up
// to five-digit years.
TEST(CliFileTime, FormatsUtcIso8601) {
  const FileTimeCase cases[] = {
      {"the FILETIME epoch", 0, "1601-01-01T00:00:00Z"},
      {"the Unix epoch", 116444736000000000ull, "1970-01-01T00:00:00Z"},
      {"a fixture date", 132918276840000000ull, "2022-03-15T14:21:24Z"},
      {"fractions are cut, not rounded", 132918276840000000ull + 9'999'999,
       "2022-03-15T14:21:24Z"},
      {"a leap day", 133537247990000000ull, "2024-02-29T23:59:59Z"},
      {"after a 400-year leap day", 125963424000000000ull,
       "2000-03-01T00:00:00Z"},
      {"1900 has no leap day", 94406276960000000ull, "1900-03-01T12:34:56Z"},
      {"largest signed value", 0x7FFFFFFFFFFFFFFFull, "30828-09-14T02:48:05Z"},
      {"largest value", ~0ull, "60056-05-28T05:36:10Z"},
  };
  for (const FileTimeCase& c : cases) {
    EXPECT_EQ(FormatFileTime(c.fileTime), c.expected) << c.label;
  }
}

// Packs a FAT date word: years since 1980 in bits 9 to 15, month in bits 5 to 8, day in bits 0 to
// 4. DosDate(2021, 6, 8) is 41 << 9 | 6 << 5 | 8 = 21192.
constexpr uint16_t DosDate(unsigned year, unsigned month, unsigned day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Packs a FAT time word: hours in bits 11 to 15, minutes in bits 5 to 10 and two-second units in
// bits 0 to 4, so a last field of 10 shows as 20 seconds.
constexpr uint16_t DosTime(unsigned hours, unsigned minutes,
                           unsigned halfSeconds) {
  return static_cast<uint16_t>((hours << 11) | (minutes << 5) | halfSeconds);
}

struct DosCase {
  const char* label;
  uint16_t date;
  uint16_t time;
  const char* expected;
};

TEST(CliDosDateTime, FormatsWallTimeAndRefusesImpossibleValues) {
  // A refused date or time prints as this fixed text, the FILETIME epoch without the Z.
  const char* const kInvalid = "1601-01-01T00:00:00";
  // The latest case has year 1980 + 127, the largest seven-bit year, and 29 two-second units shown
  // as 58. A field of 30 is still shown, as 60, while 31 is refused. 2000 is a leap year and 2100
  // is not.
  const DosCase cases[] = {
      {"a fixture time", DosDate(2021, 6, 8), DosTime(20, 17, 10),
       "2021-06-08T20:17:20"},
      {"earliest", DosDate(1980, 1, 1), DosTime(0, 0, 0),
       "1980-01-01T00:00:00"},
      {"latest", DosDate(2107, 12, 31), DosTime(23, 59, 29),
       "2107-12-31T23:59:58"},
      {"the seconds field may read 30", DosDate(2000, 1, 1),
       DosTime(23, 59, 30), "2000-01-01T23:59:60"},
      {"29 February 1984", DosDate(1984, 2, 29), 0, "1984-02-29T00:00:00"},
      {"29 February 2000", DosDate(2000, 2, 29), 0, "2000-02-29T00:00:00"},
      {"30 April", DosDate(2021, 4, 30), 0, "2021-04-30T00:00:00"},
      {"31 May", DosDate(2021, 5, 31), 0, "2021-05-31T00:00:00"},
      {"29 February 1983", DosDate(1983, 2, 29), 0, kInvalid},
      {"29 February 2100", DosDate(2100, 2, 29), 0, kInvalid},
      {"31 April", DosDate(2021, 4, 31), 0, kInvalid},
      {"a zero date word (month 0)", 0, DosTime(12, 0, 0), kInvalid},
      {"month 13", DosDate(2021, 13, 1), 0, kInvalid},
      {"day 0", DosDate(2021, 5, 0), 0, kInvalid},
      {"hour 24", DosDate(2021, 5, 1), DosTime(24, 0, 0), kInvalid},
      {"minute 60", DosDate(2021, 5, 1), DosTime(1, 60, 0), kInvalid},
      {"seconds field 31", DosDate(2021, 5, 1), DosTime(1, 0, 31), kInvalid},
  };
  for (const DosCase& c : cases) {
    EXPECT_EQ(FormatDosDateTime(c.date, c.time), c.expected) << c.label;
  }
}

struct QualityCase {
  const char* label;
  bool isDirectory;
  uint64_t freeClusters;
  uint64_t totalClusters;
  int quality;
  const char* word;
};

// From the table: no clusters, or at least as many free clusters as owned, grades 4; 90 % free
// grades 3; 50 % up to just under 90 % grades 2; below 50 % grades 1; folders grade 0. StateWord
// names 4 to 0 and gives N/A outside that range.
TEST(CliQuality, GradesByTheShareOfFreeClusters) {
  const QualityCase cases[] = {
      {"no clusters at all", false, 0, 0, 4, "Very good"},
      {"all free", false, 10, 10, 4, "Very good"},
      {"more free than owned", false, 11, 10, 4, "Very good"},
      {"90 % free", false, 9, 10, 3, "Good"},
      {"just under 90 %", false, 899, 1000, 2, "Poor"},
      {"50 % free", false, 5, 10, 2, "Poor"},
      {"just under 50 %", false, 499, 1000, 1, "Bad"},
      {"none free", false, 0, 10, 1, "Bad"},
      {"a folder", true, 10, 10, 0, "N/A"},
  };
  for (const QualityCase& c : cases) {
    const int quality = Quality(c.isDirectory, c.freeClusters, c.totalClusters);
    EXPECT_EQ(quality, c.quality) << c.label;
    EXPECT_EQ(StateWord(quality), c.word) << c.label;
  }
  EXPECT_EQ(StateWord(5), "N/A");
  EXPECT_EQ(StateWord(-1), "N/A");
}

// $FILE_NAME value offsets.
constexpr size_t kFileNameCreation = 8;
constexpr size_t kFileNameModification = 16;
constexpr size_t kFileNameRealSize = 48;
// FAT directory entry offsets.
constexpr size_t kDirCreationTime = 14;
constexpr size_t kDirCreationDate = 16;
constexpr size_t kDirWriteTime = 22;
constexpr size_t kDirWriteDate = 24;
constexpr size_t kDirSize = 28;

// Builds a 64-byte $FILE_NAME value, the fixed span size DecodeNtfsFileName takes, with only the
// two times and the real size set.
std::vector<uint8_t> NtfsFileName(uint64_t created, uint64_t modified,
                                  uint64_t realSize) {
  std::vector<uint8_t> bytes(64, 0xEE);  // stray bytes must not matter
  PutU64(bytes, kFileNameCreation, created);
  PutU64(bytes, kFileNameModification, modified);
  PutU64(bytes, kFileNameRealSize, realSize);
  return bytes;
}

// Builds a 32-byte FAT directory entry with the creation and write stamps and the size set, and
// every other byte 0xEE.
std::vector<uint8_t> FatDirEntry(uint16_t createDate, uint16_t createTime,
                                 uint16_t writeDate, uint16_t writeTime,
                                 uint32_t size) {
  std::vector<uint8_t> bytes(32, 0xEE);
  PutU16(bytes, kDirCreationTime, createTime);
  PutU16(bytes, kDirCreationDate, createDate);
  PutU16(bytes, kDirWriteTime, writeTime);
  PutU16(bytes, kDirWriteDate, writeDate);
  PutU32(bytes, kDirSize, size);
  return bytes;
}

TEST(CliMetadata, ReadsNtfsFileNameTimesAndRealSize) {
  const std::vector<uint8_t> bytes = NtfsFileName(
      116444736000000000ull, 132918276840000000ull, 0x123456789Aull);
  const undel::display::MetadataFacts facts =
      undel::display::DecodeNtfsFileName(std::span<const uint8_t, 64>(bytes));
  EXPECT_EQ(facts.created, "1970-01-01T00:00:00Z");
  EXPECT_EQ(facts.modified, "2022-03-15T14:21:24Z");
  EXPECT_EQ(facts.size, 0x123456789Aull);
}

TEST(CliMetadata, ReadsFatDirectoryEntryTimesAndSize) {
  const std::vector<uint8_t> bytes =
      FatDirEntry(DosDate(2021, 6, 7), DosTime(15, 22, 24), DosDate(2021, 6, 8),
                  DosTime(20, 17, 10), 0xFFFFFFFFu);
  const undel::display::MetadataFacts facts =
      undel::display::DecodeFatDirEntry(std::span<const uint8_t, 32>(bytes));
  // DosTime(15, 22, 24) holds 24 two-second units, so the creation time reads 15:22:48. FAT stamps
  // carry no zone and print without a Z.
  EXPECT_EQ(facts.created, "2021-06-07T15:22:48");
  EXPECT_EQ(facts.modified, "2021-06-08T20:17:20");
  EXPECT_EQ(facts.size, 0xFFFFFFFFu);
}

// An entry's extent list with one extent, as the engine builds it.
struct OneExtent {
  // The list keeps pointers to these members, so a OneExtent must outlive any list it fills.
  Extent extent{};
  ExtentItem item{};

  // Makes list a one-item chain: its first and last item are the same, with ordinal 1, and
  // totalClusters equals count.
  void FillInto(ExtentList& list, uint64_t start, uint64_t count,
                uint64_t freeClusters) {
    extent.startCluster = start;
    extent.clusterCount = count;
    item.ordinal = 1;
    item.extent = &extent;
    list.extentCount = 1;
    list.firstExtent = &item;
    list.lastExtent = &item;
    list.lastAdded = &extent;
    list.totalClusters = count;
    list.freeClusters = freeClusters;
  }
};

TEST(CliItemFacts, ReadsAnNtfsEntryThroughTheExports) {
  NtfsEntry entry{};
  OneExtent extent;
  // 10 clusters with 9 free is exactly 90 %, which grades 3 (Good).
  extent.FillInto(entry.extents, 1234, 10, 9);
  const std::vector<uint8_t> fileName =
      NtfsFileName(116444736000000000ull, 132918276840000000ull, 40000);
  std::memcpy(entry.fileNameInfo, fileName.data(), fileName.size());
  ResultNode node{};
  node.isDeleted = 1;
  node.isListed = 1;
  node.entry = &entry;
  // The engine's NTFS flag is set to match the entry kind before the facts are read; the FAT test
  // sets it to 0.
  SetNtfs(1);

  const undel::display::ItemFacts file =
      undel::display::ReadItemFacts(node, undel::cli::FileSystem::kNtfs);
  EXPECT_FALSE(file.isDirectory);
  EXPECT_TRUE(file.isDeleted);
  EXPECT_EQ(file.size, 40000u);
  EXPECT_EQ(file.created, "1970-01-01T00:00:00Z");
  EXPECT_EQ(file.modified, "2022-03-15T14:21:24Z");
  EXPECT_EQ(file.quality, 3);
  EXPECT_EQ(file.freeClusters, 9u);
  EXPECT_EQ(file.totalClusters, 10u);
  EXPECT_EQ(file.firstCluster, 1234u);

  // The same node marked as a folder keeps its times but shows size 0 and quality 0.
  node.isDirectory = 1;
  const undel::display::ItemFacts folder =
      undel::display::ReadItemFacts(node, undel::cli::FileSystem::kNtfs);
  EXPECT_EQ(folder.size, 0u) << "folders show no size";
  EXPECT_EQ(folder.quality, 0);
  EXPECT_EQ(folder.modified, "2022-03-15T14:21:24Z");
}

TEST(CliItemFacts, ReadsAFatEntryThroughTheExports) {
  FatEntry entry{};
  OneExtent extent;
  // 4 clusters with 1 free is 25 %, below 50 %, so quality is 1 (Bad).
  extent.FillInto(entry.extents, 77, 4, 1);
  const std::vector<uint8_t> dirEntry = FatDirEntry(
      DosDate(2021, 6, 7), DosTime(15, 22, 24), 0, DosTime(20, 17, 10), 2000);
  std::memcpy(entry.dirEntry, dirEntry.data(), dirEntry.size());
  ResultNode node{};
  node.isDeleted = 1;
  node.isListed = 1;
  node.entry = &entry;
  SetNtfs(0);

  const undel::display::ItemFacts facts =
      undel::display::ReadItemFacts(node, undel::cli::FileSystem::kFat);
  EXPECT_EQ(facts.size, 2000u);
  EXPECT_EQ(facts.created, "2021-06-07T15:22:48");
  EXPECT_EQ(facts.modified, "1601-01-01T00:00:00") << "write date 0";
  EXPECT_EQ(facts.quality, 1);
  EXPECT_EQ(StateWord(facts.quality), "Bad");
  EXPECT_EQ(facts.firstCluster, 77u);
}

// Unpaired high or low surrogates, in the middle, at the start or at the end, each become U+FFFD,
// while a proper pair makes one four-byte UTF-8 character.
TEST(CliText, ReplacesUnpairedSurrogates) {
  EXPECT_EQ(undel::cli::Utf16ToUtf8(u"R\u00e9sum\u00e9"), "Résumé");
  EXPECT_EQ(undel::cli::Utf16ToUtf8(u"\U0001F600"), "\U0001F600");
  EXPECT_EQ(undel::cli::Utf16ToUtf8(std::u16string(u"a\xD800"
                                                   u"b")),
            "a\uFFFDb");
  EXPECT_EQ(undel::cli::Utf16ToUtf8(std::u16string(u"\xDC00"
                                                   u"b")),
            "\uFFFDb");
  EXPECT_EQ(undel::cli::Utf16ToUtf8(std::u16string(u"a\xD83D")), "a\uFFFD");
}

TEST(CliText, RefusesPathsThatAreNotUtf8) {
  EXPECT_EQ(undel::cli::Utf8ToUtf16("/tmp/caf\xc3\xa9.img"),
            std::u16string(u"/tmp/caf\u00e9.img"));
  // A lone 0xE9 byte is not UTF-8, so the whole path is refused rather than patched.
  EXPECT_FALSE(undel::cli::Utf8ToUtf16("/tmp/caf\xe9.img").has_value());
}

TEST(CliText, KeepsControlCharactersOffTheTerminal) {
  // ESC, newline, DEL and U+0085 each become U+FFFD, while the printable "[2J" after ESC stays. A
  // byte that is not UTF-8 is replaced the same way, and Cyrillic and CJK letters pass through.
  EXPECT_EQ(undel::cli::WithoutControlCharacters("a\x1b[2Jb\nc\x7f\u0085d"),
            "a\uFFFD[2Jb\uFFFDc\uFFFD\uFFFDd");
  EXPECT_EQ(undel::cli::WithoutControlCharacters("caf\xe9"), "caf\uFFFD");
  EXPECT_EQ(undel::cli::WithoutControlCharacters("Отчёт 文件"), "Отчёт 文件");
}

TEST(CliText, ReadsEngineTextUpToItsEnd) {
  undel::cli::EngineText text;
  char16_t** slot = text.slot();
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(*slot, nullptr);
  std::u16string full(kUndelTextBuffer, u'x');  // no terminator anywhere
  std::memcpy(*slot, full.data(), full.size() * sizeof(char16_t));
  // With no terminator in the buffer, the view stops at the buffer's end, so it is
  // kUndelTextBuffer units long.
  EXPECT_EQ(text.view().size(), static_cast<size_t>(kUndelTextBuffer));
  text.slot();
  EXPECT_EQ(text.view(), u"") << "a new slot starts empty";
}

TEST(CliProgress, ShowsPhasePercentageCountsAndName) {
  using undel::cli::FormatProgressLine;
  using undel::cli::ScanKind;
  undel::cli::ScanProgressReading reading;
  reading.position = 50;
  reading.end = 200;
  reading.filesFound = 3;
  reading.foldersFound = 2;
  reading.lastFoundName = "Résumé.txt";
  // Phase 1 reads Scanning, or Analyzing drive for an unformat scan. Phase 2 reads Full-scanning,
  // or Building index. 50 of 200 gives 25 %, right-aligned in three places.
  reading.phase = 1;
  EXPECT_EQ(FormatProgressLine(reading, ScanKind::kQuick, 80),
            "Scanning…  25%  3 files  2 folders  Résumé.txt");
  EXPECT_EQ(FormatProgressLine(reading, ScanKind::kUnformat, 80),
            "Analyzing drive…  25%  3 files  2 folders  Résumé.txt");
  reading.phase = 2;
  EXPECT_EQ(FormatProgressLine(reading, ScanKind::kFull, 80),
            "Full-scanning…  25%  3 files  2 folders  Résumé.txt");
  EXPECT_EQ(FormatProgressLine(reading, ScanKind::kUnformat, 80),
            "Building index…  25%  3 files  2 folders  Résumé.txt");
  // With end 0 the percentage shows 0 %.
  reading.end = 0;
  reading.position = 0;
  EXPECT_EQ(FormatProgressLine(reading, ScanKind::kFull, 80),
            "Full-scanning…   0%  3 files  2 folders  Résumé.txt");
  // A narrow terminal: the line stays one character short of its width and
  // is never cut inside a character.
  EXPECT_EQ(FormatProgressLine(reading, ScanKind::kFull, 42),
            "Full-scanning…   0%  3 files  2 folders  ");
  // The line before the name is 41 characters, with … counted as one. Width 45 allows 44, so three
  // name characters fit, é counting as one character though it is two bytes.
  EXPECT_EQ(FormatProgressLine(reading, ScanKind::kFull, 45),
            "Full-scanning…   0%  3 files  2 folders  Rés");
}

}  // namespace
