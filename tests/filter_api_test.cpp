// The filter exports of the shared library, as the console uses them: the
// limits and the mask list, the test of caller-built records, and the test
// of the nodes of real scans of the fixture images.
#include <gtest/gtest.h>
#include <utf8cpp/utf8.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/undelcore.h"
#include "tests/byte_builder.h"
#include "tests/fixtures.h"
#include "tests/scoped_time_zone.h"

namespace {

using undel::testing::FixtureImage;
using undel::testing::LoadManifest;
using undel::testing::ManifestItem;
using undel::testing::ScopedTimeZone;

// One hour is 3600 seconds of ten million units each; the tests subtract 5 * kHour to turn a UTC
// count into EST5 local time, which has no summer shift.
constexpr uint64_t kHour = 36'000'000'000;  // in 100 ns units
// Split by Low and High into 0xFFFFFFFF twice, the pair TearDown hands every limit setter; the
// signed getters read it back as -1, the open value.
constexpr uint64_t kAllBits = ~uint64_t{0};

// The setters take a 64-bit value as two 32-bit halves; for 5 << 30 = 0x140000000, Low gives
// 0x40000000 and High gives 1.
uint32_t Low(uint64_t value) { return uint32_t(value); }
uint32_t High(uint64_t value) { return uint32_t(value >> 32); }

// YYYY-MM-DDTHH:MM:SS, read as it stands (no zone), as 100 ns units since
// 1601-01-01.
uint64_t FileTimeOf(const std::string& text) {
  // Zeroed so that the fields sscanf does not fill, such as tm_isdst, start at zero.
  std::tm fields{};
  // All six numbers must be read; a shorter count means malformed text, and the text is printed
  // with the failure.
  EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &fields.tm_year,
                        &fields.tm_mon, &fields.tm_mday, &fields.tm_hour,
                        &fields.tm_min, &fields.tm_sec),
            6)
      << text;
  // std::tm counts years from 1900 and months from 0, so the parsed values are shifted into that
  // form.
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  // timegm reads the fields as UTC whatever TZ holds, so a ScopedTimeZone never changes this
  // result; 11644473600 seconds lie between 1601 and 1970, and the sum is scaled by ten million to
  // 100 ns units.
  return (uint64_t(::timegm(&fields)) + 11'644'473'600) * 10'000'000;
}

// Year minus 1980 goes in bits 9 to 15, month in bits 5 to 8, day in bits 0 to 4; 2021-06-08 packs
// as 41 << 9 | 6 << 5 | 8 = 21192.
constexpr uint16_t FatDate(unsigned year, unsigned month, unsigned day) {
  return uint16_t((year - 1980) << 9 | month << 5 | day);
}
// Hours go in bits 11 to 15, minutes in bits 5 to 10 and seconds halved in bits 0 to 4, so an odd
// second rounds down; 20:17:20 packs as 40960 + 544 + 10 = 41514.
constexpr uint16_t FatTime(unsigned hours, unsigned minutes, unsigned seconds) {
  return uint16_t(hours << 11 | minutes << 5 | seconds / 2);
}

// What a caller-built file or folder holds.
struct Facts {
  // Left empty, the short name is the one the masks are matched against.
  std::u16string longName;
  std::u16string shortName;
  // Fat keeps only the low 32 bits of this, so FAT cases stay below 2^32.
  uint64_t size = 0;
  // Picks both the node's folder flag and, for FAT, the attribute byte.
  bool isDirectory = false;
  // NTFS: UTC times of the $FILE_NAME bytes.
  uint64_t created = 0;
  uint64_t modified = 0;
  // FAT: local date and time words of the directory entry.
  uint16_t createDate = 0, createTime = 0, writeDate = 0, writeTime = 0;
};

// Result records built by the test, laid out as the scanners make them.
class CallerRecords {
 public:
  // Builds a zeroed $FILE_NAME block the size of fileNameInfo, writes creation time at offset 8,
  // modification time at 16 and real size at 48, then copies the whole block in so every other
  // byte is zero.
  ResultNode* Ntfs(const Facts& facts) {
    // A deque never moves its elements on emplace_back, so a node made earlier keeps pointing at
    // its own entry.
    NtfsEntry& entry = ntfsEntries_.emplace_back();
    std::vector<uint8_t> info(sizeof(entry.fileNameInfo), 0);
    undel::testing::PutU64(info, 8, facts.created);    // creation time
    undel::testing::PutU64(info, 16, facts.modified);  // modification time
    undel::testing::PutU64(info, 48, facts.size);      // real size
    std::memcpy(entry.fileNameInfo, info.data(), info.size());
    entry.longName = Text(facts.longName);
    entry.shortName = Text(facts.shortName);
    return Node(&entry, facts.isDirectory);
  }

  // Lays out a 32-byte-style directory entry: attribute byte at 11 (0x10 folder, 0x20 file),
  // creation time and date at 14 and 16, write time and date at 22 and 24, size at 28.
  ResultNode* Fat(const Facts& facts) {
    FatEntry& entry = fatEntries_.emplace_back();
    std::vector<uint8_t> dirEntry(sizeof(entry.dirEntry), 0);
    undel::testing::PutU8(dirEntry, 11, facts.isDirectory ? 0x10 : 0x20);
    undel::testing::PutU16(dirEntry, 14, facts.createTime);
    undel::testing::PutU16(dirEntry, 16, facts.createDate);
    undel::testing::PutU16(dirEntry, 22, facts.writeTime);
    undel::testing::PutU16(dirEntry, 24, facts.writeDate);
    // The size field is 32 bits wide; a larger size keeps only its low bits.
    undel::testing::PutU32(dirEntry, 28, uint32_t(facts.size));
    std::memcpy(entry.dirEntry, dirEntry.data(), dirEntry.size());
    entry.longName = Text(facts.longName);
    entry.shortName = Text(facts.shortName);
    return Node(&entry, facts.isDirectory);
  }

 private:
  // A copy stays in texts_ for as long as these records live, so the pointer handed out stays
  // valid; the length counts UTF-16 units without the terminator.
  OwnedText Text(const std::u16string& text) {
    const std::u16string& kept = texts_.emplace_back(text);
    return OwnedText{kept.c_str(), uint32_t(kept.size())};
  }
  // Marks the node unticked and listed, with no parent, child or sibling set; the entry pointer is
  // what the filter exports read through.
  ResultNode* Node(void* entry, bool isDirectory) {
    ResultNode& node = nodes_.emplace_back();
    node.tick = kUnticked;
    node.isDirectory = isDirectory;
    node.isListed = 1;
    node.entry = entry;
    return &node;
  }

  // Deques give stable addresses, which the raw pointers between nodes, entries and texts depend
  // on.
  std::deque<std::u16string> texts_;
  std::deque<NtfsEntry> ntfsEntries_;
  std::deque<FatEntry> fatEntries_;
  std::deque<ResultNode> nodes_;
};

// Every test leaves the settings as the library starts with them.
class FilterExports : public ::testing::Test {
 protected:
  // The filter settings are library-wide and outlive a test, so each one is put back: all-ones
  // stores -1 in every limit, the empty list clears the masks, and SetNtfs(0) selects FAT.
  void TearDown() override {
    SetMinFilesize(0xFFFFFFFF, 0xFFFFFFFF);
    SetMaxFilesize(0xFFFFFFFF, 0xFFFFFFFF);
    SetMinCreatefile(0xFFFFFFFF, 0xFFFFFFFF);
    SetMaxCreatefile(0xFFFFFFFF, 0xFFFFFFFF);
    SetMinModifyfile(0xFFFFFFFF, 0xFFFFFFFF);
    SetMaxModifyfile(0xFFFFFFFF, 0xFFFFFFFF);
    SetFilterList(u"");
    SetNtfs(0);
  }

  // The masks as the console reads them back.
  static std::vector<std::u16string> ReadMasks() {
    std::vector<std::u16string> masks;
    // Starting non-null makes the check that GetFilterHeader clears the cursor on an empty list
    // meaningful.
    void* cursor = reinterpret_cast<void*>(1);
    // A header result of 0 means there are no masks, and the cursor must then be null.
    if (GetFilterHeader(&cursor) == 0) {
      EXPECT_EQ(cursor, nullptr);
      return masks;
    }
    char16_t buffer[kUndelTextBuffer];
    // The guard stops after 100 pieces, so a cursor that never ends fails the test instead of
    // hanging it.
    for (int guard = 0; guard < 100; ++guard) {
      // Each call writes one piece; a nonzero result means more follow, and the last piece comes
      // with 0 and a null cursor.
      const uint8_t more = GetFilterList(&cursor, buffer);
      // Pushed before the check so the last piece is kept too.
      masks.push_back(buffer);
      if (more == 0) {
        EXPECT_EQ(cursor, nullptr);
        break;
      }
      EXPECT_NE(cursor, nullptr);
    }
    return masks;
  }

  // Nodes built in a test point into these records, which are freed when the fixture is.
  CallerRecords records_;
};

// Each getter answers 1 and -1, no limit; this holds for every test because TearDown restores
// exactly these values.
TEST_F(FilterExports, LimitsAreOpenAtStartUp) {
  for (auto* getter : {GetMinFile, GetMaxFile, GetMinCreatefile,
                       GetMaxCreatefile, GetMinModifyfile, GetMaxModifyfile}) {
    int64_t value = 0;
    EXPECT_EQ(getter(&value), 1);
    EXPECT_EQ(value, -1);
  }
  EXPECT_TRUE(ReadMasks().empty());
}

TEST_F(FilterExports, SizeSettersRefuseBelowMinusOneAndKeepTheValue) {
  struct Pair {
    uint8_t (*set)(uint32_t, uint32_t);
    uint8_t (*get)(int64_t*);
  };
  struct Step {
    int64_t value;
    uint8_t accepted;
    int64_t stored;
  };
  // Steps run in order on one setter, so a refused value leaves what the last accepted step
  // stored: -2 after 100 still reads 100.
  const std::vector<Step> steps = {
      {100, 1, 100},
      {-2, 0, 100},
      {INT64_MIN, 0, 100},
      {int64_t(5) << 30, 1, int64_t(5) << 30},  // uses the high half
      {0, 1, 0},
      {-1, 1, -1},
      {INT64_MAX, 1, INT64_MAX},
  };
  for (const Pair pair :
       {Pair{SetMinFilesize, GetMinFile}, Pair{SetMaxFilesize, GetMaxFile}}) {
    for (const Step& step : steps) {
      // A negative value is passed as its two's-complement halves; -2 becomes Low 0xFFFFFFFE and
      // High 0xFFFFFFFF.
      EXPECT_EQ(pair.set(Low(uint64_t(step.value)), High(uint64_t(step.value))),
                step.accepted)
          << step.value;
      int64_t stored = 0;
      EXPECT_EQ(pair.get(&stored), 1);
      EXPECT_EQ(stored, step.stored) << step.value;
    }
  }
}

// Unlike the size setters, the date setters refuse nothing; values above INT64_MAX read back
// negative and match again after the cast to unsigned.
TEST_F(FilterExports, DateSettersStoreEveryValue) {
  struct Pair {
    uint8_t (*set)(uint32_t, uint32_t);
    uint8_t (*get)(int64_t*);
  };
  for (const Pair pair : {Pair{SetMinCreatefile, GetMinCreatefile},
                          Pair{SetMaxCreatefile, GetMaxCreatefile},
                          Pair{SetMinModifyfile, GetMinModifyfile},
                          Pair{SetMaxModifyfile, GetMaxModifyfile}}) {
    // 1 << 63 is the sign bit, and kAllBits - 1 is the largest value that is not the open one.
    for (uint64_t value : {uint64_t{0}, uint64_t{132676570400000000},
                           uint64_t{1} << 63, kAllBits - 1, kAllBits}) {
      EXPECT_EQ(pair.set(Low(value), High(value)), 1);
      int64_t stored = 0;
      EXPECT_EQ(pair.get(&stored), 1);
      EXPECT_EQ(uint64_t(stored), value);
    }
  }
}

// The list splits at each '|', each piece is trimmed of spaces, tabs, CR and LF, empty pieces are
// kept, and an empty or null list holds no masks at all; u"|" gives two empty pieces.
TEST_F(FilterExports, MaskListReadsBackPieceByPieceTrimmed) {
  struct Case {
    const char16_t* list;
    std::vector<std::u16string> masks;
  };
  const std::vector<Case> cases = {
      {u"*.doc|*.xls|*.ppt|*.mdb|*.pst",
       {u"*.doc", u"*.xls", u"*.ppt", u"*.mdb", u"*.pst"}},
      {u"*.doc|", {u"*.doc", u""}},
      {u"|", {u"", u""}},
      {u"||x", {u"", u"", u"x"}},
      {u" *.jpg |\t*.png \r\n", {u"*.jpg", u"*.png"}},
      {u"Отчёт*", {u"Отчёт*"}},
      {u"", {}},
      {nullptr, {}},
  };
  // Each SetFilterList replaces the list the last one left.
  for (const Case& c : cases) {
    EXPECT_EQ(SetFilterList(c.list), 1);
    EXPECT_EQ(ReadMasks(), c.masks);
  }
}

// A 1200-unit mask comes back as its first 1000 units, terminated inside the buffer.
TEST_F(FilterExports, LongMaskIsCutToTheBuffer) {
  const std::u16string mask(1200, u'x');
  SetFilterList(mask.c_str());
  void* cursor = nullptr;
  ASSERT_EQ(GetFilterHeader(&cursor), 1);
  // Eight '#' past the buffer's length act as a sentinel: a write beyond kUndelTextBuffer would
  // change the first of them.
  std::vector<char16_t> buffer(kUndelTextBuffer + 8, u'#');
  // The list holds one piece, so the first read already reports that none follow.
  EXPECT_EQ(GetFilterList(&cursor, buffer.data()), 0);
  EXPECT_EQ(std::u16string(buffer.data()), mask.substr(0, 1000));
  EXPECT_EQ(buffer[kUndelTextBuffer], u'#');  // nothing beyond the buffer
}

// A cursor taken before the list was replaced yields 0, an empty buffer and a null cursor instead
// of reading the old list.
TEST_F(FilterExports, CursorFromAReplacedListIsNotFollowed) {
  SetFilterList(u"*.doc|*.xls");
  void* stale = nullptr;
  ASSERT_EQ(GetFilterHeader(&stale), 1);
  SetFilterList(u"*.jpg");
  char16_t buffer[kUndelTextBuffer] = u"untouched";
  EXPECT_EQ(GetFilterList(&stale, buffer), 0);
  EXPECT_EQ(std::u16string(buffer), u"");
  EXPECT_EQ(stale, nullptr);
  // Null cursors end a walk the same way.
  EXPECT_EQ(GetFilterList(&stale, buffer), 0);
  // A null pointer to a cursor gives 0 as well.
  EXPECT_EQ(GetFilterList(nullptr, buffer), 0);
  // The replacing list still reads back normally afterwards.
  EXPECT_EQ(ReadMasks(), std::vector<std::u16string>{u"*.jpg"});
}

struct MaskCase {
  const char16_t* list;
  const char16_t* name;
  bool passes;
};

// Each case runs for both record kinds with the name as long name; the cases show matching ignores
// case, Cyrillic included, trims the name, takes '?' as exactly one character and '*' as any run.
TEST_F(FilterExports, MasksMatchNamesOfBothKinds) {
  const std::vector<MaskCase> cases = {
      {u"*.doc|*.xls|*.ppt|*.mdb|*.pst", u"report.doc", true},
      {u"*.doc|*.xls|*.ppt|*.mdb|*.pst", u"mail.pst", true},
      {u"*.doc|*.xls|*.ppt|*.mdb|*.pst", u"REPORT.DOC", true},  // any case
      {u"*.doc|*.xls|*.ppt|*.mdb|*.pst", u"report.docx", false},
      {u"*.doc|*.xls|*.ppt|*.mdb|*.pst", u"readme", false},
      {u"*.doc|*.xls|*.ppt|*.mdb|*.pst", u" report.doc ", true},  // trimmed
      // No dot, no wildcard: the part before the name's last dot contains it.
      {u"doc", u"mydoc.txt", true},
      {u"doc", u"notes.doc", false},
      {u"doc", u"My DOC.txt", true},
      // An empty piece matches every name.
      {u"*.doc|", u"readme", true},
      {u"*.doc|", u"picture.jpg", true},
      // A mask ending in a dot is all name part.
      {u"abc.", u"abc.txt", false},
      {u"abc.", u"xabc.", true},
      {u"abc.", u"abc..txt", true},
      {u"a?c", u"abc", true},
      {u"a?c", u"abcd", false},
      {u"a?c", u"ac", false},
      // Camera cards write upper-case names.
      {u"*.jpg|*.jpeg|*.png", u"DSC_0001.JPG", true},
      {u"*_old", u"a_old_b_old", true},
      {u"*_old.txt", u"a_old_b_old.txt", true},
      {u"*_old", u"a_old_b", false},
      {u"отчёт*.txt", u"ОТЧЁТ 2023.TXT", true},
      {u"*.txt", u"", false},
  };
  for (const bool ntfs : {true, false}) {
    // SetNtfs decides which layout FilterNtfsTreeNode reads, so the record built below must be of
    // the same kind.
    SetNtfs(ntfs);
    for (const MaskCase& c : cases) {
      SetFilterList(c.list);
      // Only the name varies; with open limits the size and dates decide nothing.
      const Facts facts{.longName = c.name, .size = 10};
      ResultNode* node = ntfs ? records_.Ntfs(facts) : records_.Fat(facts);
      EXPECT_EQ(FilterNtfsTreeNode(node), c.passes ? 1 : 0)
          << (ntfs ? "NTFS " : "FAT ") << utf8::utf16to8(std::u16string(c.list))
          << " / " << utf8::utf16to8(std::u16string(c.name));
    }
  }
}

// "DSC_0001.JPG" passes as short name alone, but once a long name "notes.txt" is present the short
// name "NOTES~1.JPG" is ignored and the file is held.
TEST_F(FilterExports, ShortNameStandsInOnlyWhenThereIsNoLongName) {
  SetFilterList(u"*.jpg");
  for (const bool ntfs : {true, false}) {
    SetNtfs(ntfs);
    // Builds the record layout that matches the active kind.
    auto make = [&](const Facts& facts) {
      return ntfs ? records_.Ntfs(facts) : records_.Fat(facts);
    };
    EXPECT_EQ(FilterNtfsTreeNode(make({.shortName = u"DSC_0001.JPG"})), 1);
    EXPECT_EQ(FilterNtfsTreeNode(make(
                  {.longName = u"notes.txt", .shortName = u"NOTES~1.JPG"})),
              0);
  }
}

// The minimum is exclusive and the maximum inclusive, and -1 turns either off: with minimum 100,
// size 100 is held and 101 passes; minimum 0 drops empty files.
TEST_F(FilterExports, SizeLimitsOfBothKinds) {
  struct Case {
    int64_t minSize, maxSize;
    uint64_t size;
    bool passes;
  };
  const std::vector<Case> cases = {
      {0, -1, 0, false},  // minimum 0 drops empty files
      {0, -1, 1, true},
      {-1, -1, 0, true},
      {-1, -1, 0xFFFFFFFF, true},
      {100, -1, 100, false},  // must be larger than the minimum
      {100, -1, 101, true},
      {-1, 100, 100, true},  // may be as large as the
                             // maximum
      {-1, 100, 101, false},
      {-1, 0, 0, true},
      {-1, 0, 1, false},
      {10, 20, 15, true},
  };
  for (const bool ntfs : {true, false}) {
    SetNtfs(ntfs);
    for (const Case& c : cases) {
      // A refused limit would leave the rest of the case meaningless, so the test stops there.
      ASSERT_EQ(SetMinFilesize(Low(c.minSize), High(c.minSize)), 1);
      ASSERT_EQ(SetMaxFilesize(Low(c.maxSize), High(c.maxSize)), 1);
      const Facts facts{.longName = u"file.bin", .size = c.size};
      EXPECT_EQ(
          FilterNtfsTreeNode(ntfs ? records_.Ntfs(facts) : records_.Fat(facts)),
          c.passes ? 1 : 0)
          << (ntfs ? "NTFS " : "FAT ") << c.minSize << " " << c.maxSize << " "
          << c.size;
    }
  }
  // NTFS sizes are 64 bits wide.
  SetNtfs(1);
  // 5 GiB is 5368709120, past 32 bits; exactly that size passes the maximum and one byte more is
  // held, so all 64 bits are compared.
  const uint64_t fiveGiB = uint64_t(5) << 30;
  // The loop left the minimum at 10, so it is opened again.
  SetMinFilesize(0xFFFFFFFF, 0xFFFFFFFF);
  SetMaxFilesize(Low(fiveGiB), High(fiveGiB));
  EXPECT_EQ(FilterNtfsTreeNode(records_.Ntfs({.size = fiveGiB})), 1);
  EXPECT_EQ(FilterNtfsTreeNode(records_.Ntfs({.size = fiveGiB + 1})), 0);
}

enum class Limit { kCreatedFrom, kCreatedTo, kModifiedFrom, kModifiedTo };

// Routes one value to the setter of the chosen limit, split into halves.
void SetLimit(Limit limit, uint64_t value) {
  switch (limit) {
    case Limit::kCreatedFrom:
      SetMinCreatefile(Low(value), High(value));
      break;
    case Limit::kCreatedTo:
      SetMaxCreatefile(Low(value), High(value));
      break;
    case Limit::kModifiedFrom:
      SetMinModifyfile(Low(value), High(value));
      break;
    case Limit::kModifiedTo:
      SetMaxModifyfile(Low(value), High(value));
      break;
  }
}

struct DateCase {
  Limit limit;
  uint64_t value;
  bool passes;
};

// Each case sets one limit, checks the node, then opens that limit again with all-ones, so no case
// carries into the next.
void ExpectDateCases(const std::vector<DateCase>& cases, ResultNode* node) {
  for (const DateCase& c : cases) {
    SetLimit(c.limit, c.value);
    EXPECT_EQ(FilterNtfsTreeNode(node), c.passes ? 1 : 0)
        << int(c.limit) << " " << c.value;
    SetLimit(c.limit, kAllBits);
  }
}

// NTFS times are UTC and are shifted to local time before comparing: 14:21:24 UTC is 09:21:24
// under EST5.
TEST_F(FilterExports, NtfsTimesAreComparedAsLocalTime) {
  ScopedTimeZone zone("EST5");  // five hours behind UTC all year
  const uint64_t createdUtc = FileTimeOf("2022-03-15T14:21:24");
  const uint64_t modifiedUtc = FileTimeOf("2022-06-01T08:00:00");
  // EST5 stays five hours behind UTC all year, so the local count is a plain subtraction.
  const uint64_t createdLocal = createdUtc - 5 * kHour;
  const uint64_t modifiedLocal = modifiedUtc - 5 * kHour;
  SetNtfs(1);
  ResultNode* node = records_.Ntfs({.longName = u"letter.doc",
                                    .created = createdUtc,
                                    .modified = modifiedUtc});
  ExpectDateCases(
      {
          {Limit::kCreatedFrom, createdLocal, true},  // both ends included
          {Limit::kCreatedTo, createdLocal, true},
          {Limit::kCreatedFrom, createdLocal + 1, false},
          {Limit::kCreatedTo, createdLocal - 1, false},
          {Limit::kCreatedTo, createdUtc - 1, true},  // UTC would fail here
          {Limit::kModifiedFrom, modifiedLocal, true},
          {Limit::kModifiedTo, modifiedLocal, true},
          {Limit::kModifiedFrom, modifiedLocal + 1, false},
          {Limit::kModifiedTo, modifiedLocal - 1, false},
          {Limit::kModifiedFrom, 0, true},
          {Limit::kModifiedTo, kAllBits - 1, true},
      },
      node);
  // The windows apply together.
  SetLimit(Limit::kCreatedFrom, createdLocal);
  SetLimit(Limit::kModifiedTo, modifiedLocal - 1);
  EXPECT_EQ(FilterNtfsTreeNode(node), 0);
}

// The FAT words are taken as local time already, so the counts below match the words with no zone
// shift.
TEST_F(FilterExports, FatTimesAreTakenAsLocalTime) {
  ScopedTimeZone zone("EST5");  // no effect: FAT keeps local times
  const uint64_t created = 132676570400000000;   // 2021-06-08 20:17:20
  const uint64_t modified = 132274943980000000;  // 2020-02-29 23:59:58
  SetNtfs(0);
  ResultNode* node = records_.Fat({.longName = u"Letter.txt",
                                   .createDate = FatDate(2021, 6, 8),
                                   .createTime = FatTime(20, 17, 20),
                                   .writeDate = FatDate(2020, 2, 29),
                                   .writeTime = FatTime(23, 59, 58)});
  ExpectDateCases(
      {
          {Limit::kCreatedFrom, created, true},
          {Limit::kCreatedTo, created, true},
          {Limit::kCreatedFrom, created + 1, false},
          {Limit::kCreatedTo, created - 1, false},
          {Limit::kModifiedFrom, modified, true},
          {Limit::kModifiedTo, modified, true},
          {Limit::kModifiedFrom, modified + 1, false},
          {Limit::kModifiedTo, modified - 1, false},
      },
      node);
  // A date word never set (0) reads as 1601-01-01: before every lower limit.
  ResultNode* undated = records_.Fat({.longName = u"undated.txt",
                                      .writeDate = FatDate(2020, 2, 29),
                                      .writeTime = FatTime(23, 59, 58)});
  // A creation word of 0 gives a count of 0, below a lower limit of 1, while any upper limit still
  // passes it.
  ExpectDateCases(
      {{Limit::kCreatedFrom, 1, false}, {Limit::kCreatedTo, created, true}},
      undated);
}

// Every file limit here contradicts another (minimum 1000 above maximum 1), so any file is held,
// yet folders still pass both exports.
TEST_F(FilterExports, FoldersPassWhateverTheSettings) {
  SetMinFilesize(1000, 0);
  SetMaxFilesize(1, 0);
  SetLimit(Limit::kCreatedFrom, kAllBits - 1);
  SetLimit(Limit::kModifiedTo, 0);
  SetFilterList(u"*.none");
  const Facts folder{.longName = u"Documents", .isDirectory = true};
  const Facts file{.longName = u"a.none", .size = 500};
  SetNtfs(1);
  EXPECT_EQ(FilterNtfsTreeNode(records_.Ntfs(folder)), 1);
  EXPECT_EQ(isFilterOK(records_.Ntfs(folder)), 1);
  EXPECT_EQ(FilterNtfsTreeNode(records_.Ntfs(file)), 0);
  SetNtfs(0);
  EXPECT_EQ(FilterNtfsTreeNode(records_.Fat(folder)), 1);
  EXPECT_EQ(FilterNtfsTreeNode(records_.Fat(file)), 0);
}

// isFilterOK reads the node as an NTFS record even while FAT is selected; FilterNtfsTreeNode
// follows SetNtfs and agrees with it once NTFS is chosen.
TEST_F(FilterExports, IsFilterOKReadsNtfsEntriesWhicheverScannerIsActive) {
  SetMaxFilesize(100, 0);
  SetNtfs(0);  // FAT answers FilterNtfsTreeNode
  ResultNode* smallNtfs = records_.Ntfs({.longName = u"a.txt", .size = 50});
  ResultNode* largeNtfs = records_.Ntfs({.longName = u"b.txt", .size = 500});
  EXPECT_EQ(isFilterOK(smallNtfs), 1);
  EXPECT_EQ(isFilterOK(largeNtfs), 0);
  EXPECT_EQ(FilterNtfsTreeNode(records_.Fat({.longName = u"c", .size = 50})),
            1);
  EXPECT_EQ(FilterNtfsTreeNode(records_.Fat({.longName = u"d", .size = 500})),
            0);
  SetNtfs(1);
  EXPECT_EQ(FilterNtfsTreeNode(smallNtfs), 1);
  EXPECT_EQ(FilterNtfsTreeNode(largeNtfs), 0);
}

// A null node, or a node whose entry is null, is held by both exports for both kinds; the
// value-initialized orphan has a null entry.
TEST_F(FilterExports, MissingNodeOrEntryDoesNotPass) {
  for (const uint8_t ntfs : {1, 0}) {
    SetNtfs(ntfs);
    EXPECT_EQ(FilterNtfsTreeNode(nullptr), 0);
    EXPECT_EQ(isFilterOK(nullptr), 0);
    ResultNode orphan{};
    orphan.isListed = 1;
    EXPECT_EQ(FilterNtfsTreeNode(&orphan), 0);
    EXPECT_EQ(isFilterOK(&orphan), 0);
  }
}

// ---- Nodes of real scans
// ----------------------------------------------------------

std::string NameOf(void* entry) {
  // The name is read out of the buffer after the call and converted to UTF-8 for the path keys.
  char16_t buffer[kUndelTextBuffer];
  char16_t* text = buffer;
  GetDictionaryName(entry, &text);
  return utf8::utf16to8(std::u16string(buffer));
}

// Scans a fixture image with the scanner of its kind and gathers the listed
// nodes below the root by their path ("Documents/a.txt").
std::map<std::string, ResultNode*> ScanFixture(const std::string& name,
                                               bool ntfs) {
  // Selecting the kind first makes later filter calls read the nodes of this scan's layout.
  SetNtfs(ntfs);
  const std::u16string image = utf8::utf8to16(FixtureImage(name).string());
  const uint8_t started = ntfs ? ProcNtfs(u"ROOT", image.c_str(), 0, 0)
                               : ProcFat(u"ROOT", image.c_str(), 0);
  EXPECT_EQ(started, 1);
  // Polls every 5 ms for at most 30000 ms; if the scan has not finished by then, the tree is read
  // as it stands.
  for (int waited = 0; waited < 30'000; waited += 5) {
    uint8_t finished = 0;
    GetProgress(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                &finished);
    if (finished) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::map<std::string, ResultNode*> found;
  ResultNode* root = nullptr;
  // A result of 0 means there is no tree, and the map stays empty.
  if (GetTreeFirst(&root) == 0) return found;
  // The records are byte-packed: their pointers are copied out, never bound
  // to references.
  ResultNode* const firstTop = root->firstChild;
  // An explicit stack of sibling chains, each with its folder path; top-level nodes get an empty
  // folder so their paths have no leading slash.
  std::vector<std::pair<ResultNode*, std::string>> pending{{firstTop, ""}};
  while (!pending.empty()) {
    auto [node, folder] = pending.back();
    pending.pop_back();
    for (; node != nullptr; node = node->nextSibling) {
      // An unlisted node is skipped with its whole subtree, since only listed nodes push their
      // children.
      if (!node->isListed) continue;
      const std::string path =
          (folder.empty() ? "" : folder + "/") + NameOf(node->entry);
      // emplace keeps the first node when two paths coincide.
      found.emplace(path, node);
      ResultNode* const firstChild = node->firstChild;
      if (firstChild != nullptr) pending.emplace_back(firstChild, path);
    }
  }
  return found;
}

std::string Lower(std::string text) {
  // The cast keeps std::tolower from seeing a negative char; bytes outside ASCII are left as they
  // are.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size check comes first so the offset never wraps below zero.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One set of filter settings and which manifest files it lets through.
struct ScanCase {
  // apply changes the library settings; passes predicts from the manifest which files they let
  // through.
  std::string title;
  std::function<void()> apply;
  std::function<bool(const ManifestItem&)> passes;
};

// Applies each case to the scanned nodes: every folder passes, and a file
// passes exactly when the case says so. Each case must let some files
// through and hold some back.
void ExpectScanCases(const std::string& fixture, bool ntfs,
                     const std::vector<ScanCase>& cases) {
  // Paths compare without regard to ASCII case: FAT short names come back
  // upper-case.
  std::map<std::string, ResultNode*> found;
  for (const auto& [path, node] : ScanFixture(fixture, ntfs)) {
    // Paths that differ only in case collapse onto the first one kept.
    found.emplace(Lower(path), node);
  }
  std::vector<std::pair<ManifestItem, ResultNode*>> items;
  for (const ManifestItem& item : LoadManifest(fixture)) {
    // A deleted name that lost its first letter is not the manifest's.
    if (item.HasNote("first-char-lost")) continue;
    const auto node = found.find(Lower(item.path));
    // Manifest files the scan did not find are left out of every case.
    if (node != found.end()) items.emplace_back(item, node->second);
  }
  // At least sixteen matched items keep the cases from resting on a handful of files.
  ASSERT_GT(items.size(), 15u);
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.title);
    c.apply();
    size_t passed = 0, held = 0;
    for (const auto& [item, node] : items) {
      // Folders are always expected to pass; only files follow the case's prediction.
      const bool expected = item.isDirectory || c.passes(item);
      EXPECT_EQ(FilterNtfsTreeNode(node), expected ? 1 : 0) << item.path;
      // Folders are not counted, so the pass and hold checks below concern files only.
      if (!item.isDirectory) (expected ? passed : held)++;
    }
    EXPECT_GT(passed, 0u);
    EXPECT_GT(held, 0u);
    // Resets what any case here changes, sizes, the modification window and masks, before the next
    // case applies its own.
    SetMinFilesize(0xFFFFFFFF, 0xFFFFFFFF);
    SetMaxFilesize(0xFFFFFFFF, 0xFFFFFFFF);
    SetLimit(Limit::kModifiedFrom, kAllBits);
    SetLimit(Limit::kModifiedTo, kAllBits);
    SetFilterList(u"");
  }
}

TEST_F(FilterExports, NodesOfAnNtfsScan) {
  ScopedTimeZone zone("EST5");
  const std::string from = "2022-03-15T14:21:24";
  const std::string to = "2022-03-18T00:10:28";
  ExpectScanCases(
      "sample", true,
      {
          {"pictures of any case", [] { SetFilterList(u"*.JPG|*.PNG"); },
           [](const ManifestItem& item) {
             return EndsWith(Lower(item.path), ".jpg") ||
                    EndsWith(Lower(item.path), ".png");
           }},
          {"modified within a window of local time",
           [&] {
             // The manifest times are compared as UTC text, so the local limits are the same
             // moments five hours earlier.
             SetLimit(Limit::kModifiedFrom, FileTimeOf(from) - 5 * kHour);
             SetLimit(Limit::kModifiedTo, FileTimeOf(to) - 5 * kHour);
           },
           [&](const ManifestItem& item) {
             // Fixed-width ISO text sorts in time order, so string comparison gives the window
             // with both ends included.
             return item.mtime >= from && item.mtime <= to;
           }},
          {"larger than 20000 bytes, at most 48000",
           [] {
             SetMinFilesize(20000, 0);
             SetMaxFilesize(48000, 0);
           },
           [](const ManifestItem& item) {
             // Matches the rule of an exclusive minimum and an inclusive maximum.
             return item.size > 20000 && item.size <= 48000;
           }},
      });
}

TEST_F(FilterExports, NodesOfAFatScan) {
  ScopedTimeZone zone("EST5");  // FAT times are compared as they stand
  // The FAT limits below are built without the five-hour shift, since FAT words are compared as
  // they stand.
  const std::string from = "2021-06-09T03:30:58";
  const std::string to = "2021-06-12T03:47:18";
  ExpectScanCases(
      "fat16", false,
      {
          {"text files and pictures, of any case",
           [] { SetFilterList(u"*.TXT|*.jpg"); },
           [](const ManifestItem& item) {
             return EndsWith(Lower(item.path), ".txt") ||
                    EndsWith(Lower(item.path), ".jpg");
           }},
          {"names containing a word", [] { SetFilterList(u"report"); },
           [](const ManifestItem& item) {
             // rfind gives npos without a slash, and npos + 1 is 0, so a bare name is taken whole.
             const std::string name =
                 item.path.substr(item.path.rfind('/') + 1);
             // The part before the last dot, or the whole name if there is none, must contain the
             // word, as a mask without dot or wildcard requires.
             return Lower(name.substr(0, name.rfind('.'))).find("report") !=
                    std::string::npos;
           }},
          {"modified within a window",
           [&] {
             SetLimit(Limit::kModifiedFrom, FileTimeOf(from));
             SetLimit(Limit::kModifiedTo, FileTimeOf(to));
           },
           [&](const ManifestItem& item) {
             return item.mtime >= from && item.mtime <= to;
           }},
          {"not empty", [] { SetMinFilesize(0, 0); },
           [](const ManifestItem& item) { return item.size > 0; }},
      });
}

}  // namespace
