// The pieces of the result filters: mask compiling and matching, case
// folding, name splitting and the time conversions. The filter exports and
// the node test are exercised through the shared library in
// filter_api_test.cpp.
#include "engine/filters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tests/scoped_time_zone.h"

namespace undel {
namespace {

using testing::ScopedTimeZone;

// 3600 seconds times 10,000,000 units per second; every zone offset checked below is a whole
// multiple of it.
constexpr uint64_t kHour = 36'000'000'000;  // in 100 ns units

// ---- Compiling --------------------------------------------------------------

struct TokenCase {
  std::u16string literal;
  uint8_t before;
  uint8_t after;
  bool isLast;
};

struct CompileCase {
  std::u16string part;
  std::vector<TokenCase> tokens;
};

// Each token holds the literal text up to the next wildcard, with the wildcard kind on either
// side, and a leading star gives an empty literal. Tracing "IMG_*.?": "IMG_" has nothing before
// and a run after; then "." has the run before and one unit after, and it is last, so the trailing
// question mark makes no third token.
TEST(WildPattern, CompilesLiteralsBetweenWildcards) {
  const std::vector<CompileCase> cases = {
      {u"*", {{u"", kNoWildcard, kAnyRun, true}}},
      {u"doc", {{u"doc", kNoWildcard, kNoWildcard, true}}},
      {u"*doc*",
       {{u"", kNoWildcard, kAnyRun, false}, {u"doc", kAnyRun, kAnyRun, true}}},
      {u"a?c",
       {{u"a", kNoWildcard, kOneUnit, false},
        {u"c", kOneUnit, kNoWildcard, true}}},
      {u"*?",
       {{u"", kNoWildcard, kAnyRun, false}, {u"", kAnyRun, kOneUnit, true}}},
      {u"IMG_*.?",
       {{u"IMG_", kNoWildcard, kAnyRun, false},
        {u".", kAnyRun, kOneUnit, true}}},
  };
  for (const CompileCase& c : cases) {
    // Each UTF-16 unit is narrowed to one char, so only ASCII parts print readably in the trace.
    SCOPED_TRACE(std::string(c.part.begin(), c.part.end()));
    const WildPattern pattern = CompileWildPattern(c.part);
    // ASSERT rather than EXPECT, because the loop below indexes pattern.tokens by the expected
    // count.
    ASSERT_EQ(pattern.tokens.size(), c.tokens.size());
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      const WildToken& token = pattern.tokens[i];
      EXPECT_EQ(token.literal, c.tokens[i].literal) << i;
      EXPECT_EQ(token.literalLength, int32_t(c.tokens[i].literal.size())) << i;
      EXPECT_EQ(token.before, c.tokens[i].before) << i;
      EXPECT_EQ(token.after, c.tokens[i].after) << i;
      // isLast is held as an integer, so it is compared as nonzero.
      EXPECT_EQ(token.isLast != 0, c.tokens[i].isLast) << i;
    }
  }
}

// A part of exactly kLongestMaskPart units still compiles to one literal token and matches only
// itself. One unit more yields no tokens, and an empty token list matches any text, the empty text
// included.
TEST(WildPattern, OverLongPartHasNoTokensAndMatchesEverything) {
  const std::u16string longest(kLongestMaskPart, u'x');
  EXPECT_EQ(CompileWildPattern(longest).tokens.size(), 1u);
  EXPECT_FALSE(MatchWildPattern(CompileWildPattern(longest), u"y"));
  const WildPattern tooLong = CompileWildPattern(longest + u"x");
  EXPECT_TRUE(tooLong.tokens.empty());
  EXPECT_TRUE(MatchWildPattern(tooLong, u"anything"));
  EXPECT_TRUE(MatchWildPattern(tooLong, u""));
}

// ---- Matching ---------------------------------------------------------------

struct MatchCase {
  std::u16string pattern;
  std::u16string text;
  bool matches;
};

TEST(WildPattern, MatchesWholeTextWithStarsAndQuestionMarks) {
  const std::vector<MatchCase> cases = {
      {u"a?c", u"abc", true},
      {u"a?c", u"abcd", false},
      {u"a?c", u"ac", false},
      {u"doc", u"doc", true},
      {u"doc", u"docx", false},
      {u"*doc*", u"mydoc", true},
      {u"*doc*", u"notes", false},
      {u"*", u"", true},
      {u"?", u"", false},
      {u"**", u"", true},
      {u"a*b", u"ab", true},
      {u"a*b", u"abc", false},
      // A star followed by a wildcard or a literal tries every place, not
      // only the leftmost.
      {u"*_old", u"a_old_b_old", true},
      {u"*_old", u"a_old_b", false},
      {u"*?", u"ab", true},
      {u"*aab", u"aaab", true},
      {u"a*b*c", u"aXbYbZc", true},
      {u"a*b*c", u"aXbYbZ", false},
      {u"*.*.?", u"x.y.z", true},
      // Compared without regard to case.
      {u"DSC_????", u"dsc_0001", true},
      {u"ÉTÉ", u"été", true},
      {u"ОТЧЁТ*", u"отчёт 2023", true},
      {u"ΣΟΦΙΑ", u"σοφια", true},
      {u"文件", u"文件", true},
      {u"文件", u"文伴", false},
  };
  // Each pattern is compiled afresh and matched against the whole text, so a trailing literal must
  // end exactly at the text's end unless a star follows it, as "doc" against "docx" shows.
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchWildPattern(CompileWildPattern(c.pattern), c.text),
              c.matches)
        << std::string(c.pattern.begin(), c.pattern.end()) << " against "
        << std::string(c.text.begin(), c.text.end());
  }
}

TEST(WildPattern, ManyStarsOnALongTextDecideCorrectly) {
  // Many stars and a text that almost matches: a naive search tries every
  // way to place them; this one moves only the last star.
  const std::u16string text(255, u'a');
  std::u16string pattern;
  for (int i = 0; i < 40; ++i) pattern += u"*a";
  // The text holds no b, so this must come out false after every place for the final star has been
  // tried.
  EXPECT_FALSE(MatchWildPattern(CompileWildPattern(pattern + u"*b"), text));
  // Forty a's fit within 255, and the trailing star takes the rest, so this matches.
  EXPECT_TRUE(MatchWildPattern(CompileWildPattern(pattern + u"*"), text));
}

// ---- Case folding -----------------------------------------------------------

TEST(FoldCase, FoldsLettersOfTheCommonScriptsAndKeepsTheRest) {
  struct Case {
    char16_t lower;
    char16_t upper;
  };
  const std::vector<Case> pairs = {
      {u'a', u'A'}, {u'z', u'Z'}, {u'é', u'É'}, {u'ÿ', u'Ÿ'},
      {u'ł', u'Ł'}, {u'č', u'Č'}, {u'α', u'Α'}, {u'ς', u'Σ'},
      {u'σ', u'Σ'}, {u'ж', u'Ж'}, {u'ё', u'Ё'}, {u'ґ', u'Ґ'},
  };
  for (const Case& pair : pairs) {
    // Folding maps to upper case, so both final ς and σ land on Σ.
    EXPECT_EQ(FoldCase(pair.lower), FoldCase(pair.upper)) << int(pair.lower);
    EXPECT_EQ(FoldCase(pair.lower), pair.upper) << int(pair.lower);
  }
  // ß has no single-unit capital, lone surrogate halves are not letters, and NUL, digits,
  // punctuation and CJK ideographs have no case, so each must come back as it is.
  for (char16_t unchanged : {u'1', u'_', u'.', u'文', u'ß', char16_t(0xD83D),
                             char16_t(0xDE00), char16_t(0)}) {
    EXPECT_EQ(FoldCase(unchanged), unchanged) << int(unchanged);
  }
}

// ---- Names
// --------------------------------------------------------------------

TEST(NameParts, SplitAtLastDotUnlessItEndsTheText) {
  struct Case {
    std::u16string text, name, extension;
  };
  // The split uses the last dot, so "archive.tar.gz" keeps "archive.tar" as the name. A dot as the
  // final unit stays in the name with an empty extension, while a leading dot gives an empty name.
  const std::vector<Case> cases = {
      {u"report.doc", u"report", u"doc"},
      {u"archive.tar.gz", u"archive.tar", u"gz"},
      {u"readme", u"readme", u""},
      {u"abc.", u"abc.", u""},
      {u".profile", u"", u"profile"},
      {u"", u"", u""},
  };
  for (const Case& c : cases) {
    const NameParts parts = SplitAtLastDot(c.text);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
  }
}

TEST(NameParts, TrimRemovesWhiteSpaceAtBothEndsOnly) {
  // Tab, carriage return and line feed count as white space along with the space, while inner
  // spaces stay.
  EXPECT_EQ(TrimWhiteSpace(u" \t*.doc \r\n"), u"*.doc");
  EXPECT_EQ(TrimWhiteSpace(u"a b"), u"a b");
  EXPECT_EQ(TrimWhiteSpace(u"   "), u"");
  // Only ASCII white space: a no-break space is part of a name.
  EXPECT_EQ(TrimWhiteSpace(u"\u00A0x"), u"\u00A0x");
}

// The mask's trailing dot stays in the name pattern's second token. The extension pattern is a
// single empty literal followed by a run, which matches any extension.
TEST(NameFilter, MaskEndingInDotKeepsItInTheNamePart) {
  const NameFilter filter = CompileNameFilter(u"abc.");
  ASSERT_EQ(filter.namePattern.tokens.size(), 2u);
  EXPECT_EQ(filter.namePattern.tokens[1].literal, u"abc.");
  ASSERT_EQ(filter.extPattern.tokens.size(), 1u);
  EXPECT_EQ(filter.extPattern.tokens[0].literal, u"");
  EXPECT_EQ(filter.extPattern.tokens[0].after, kAnyRun);
}

// ---- Times
// --------------------------------------------------------------------

TEST(LocalFileTime, AddsTheZoneOffsetOfThatMoment) {
  constexpr uint64_t kWinterNoonUtc = 132867216000000000;  // 2022-01-15 12:00
  constexpr uint64_t kSummerNoonUtc = 133023600000000000;  // 2022-07-15 12:00
  {
    // With a zero offset the value comes back unchanged.
    ScopedTimeZone zone("UTC0");
    EXPECT_EQ(LocalFileTimeOf(kWinterNoonUtc), kWinterNoonUtc);
  }
  {
    ScopedTimeZone zone("EST5");
    // Five hours behind UTC subtracts 5 * kHour = 180,000,000,000 units.
    EXPECT_EQ(LocalFileTimeOf(kWinterNoonUtc), kWinterNoonUtc - 5 * kHour);
    // The fraction of a second is kept.
    EXPECT_EQ(LocalFileTimeOf(kWinterNoonUtc + 1234567),
              kWinterNoonUtc - 5 * kHour + 1234567);
    // kHour minus five hours would fall below zero; the result is held at zero instead of wrapping
    // around the unsigned range.
    EXPECT_EQ(LocalFileTimeOf(kHour), 0u);  // before 1601 stays at 1601
  }
  {
    // Central Europe: one hour ahead in winter, two in summer.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(LocalFileTimeOf(kWinterNoonUtc), kWinterNoonUtc + kHour);
    // Under the POSIX rule, summer time runs from the last Sunday of March to the last Sunday of
    // October, so 15 July takes the two-hour offset.
    EXPECT_EQ(LocalFileTimeOf(kSummerNoonUtc), kSummerNoonUtc + 2 * kHour);
  }
  {
    ScopedTimeZone zone("JST-9");
    // Adding nine hours to the largest value would overflow, and the test expects that value back
    // unchanged.
    EXPECT_EQ(LocalFileTimeOf(~uint64_t{0}), ~uint64_t{0});
  }
}

// The year counts from 1980 in bits 9 and up, the month sits in bits 5 to 8 and the day in bits 0
// to 4, so FatDate(2021, 6, 8) is 41 << 9 | 6 << 5 | 8 = 21192.
constexpr uint16_t FatDate(unsigned year, unsigned month, unsigned day) {
  return uint16_t((year - 1980) << 9 | month << 5 | day);
}
// Seconds are stored in two-second steps, so odd seconds lose one: FatTime(20, 17, 20) is 20 << 11
// | 17 << 5 | 10 = 41514.
constexpr uint16_t FatTime(unsigned hours, unsigned minutes, unsigned seconds) {
  return uint16_t(hours << 11 | minutes << 5 | seconds / 2);
}

TEST(FatFileTime, CountsLocalTimeFrom1601AndGivesZeroWhenInvalid) {
  struct Case {
    uint16_t date, time;
    uint64_t fileTime;
  };
  // 119600064000000000 is exactly 11,960,006,400 seconds after 1601-01-01, which is 1980-01-01 at
  // midnight with no zone shift even under EST5. 2107 is the last year a seven-bit field after
  // 1980 holds (1980 + 127). A zero date, 29 February of a non-leap year, month 13 and hour 24 all
  // give zero.
  const std::vector<Case> cases = {
      {FatDate(1980, 1, 1), FatTime(0, 0, 0), 119600064000000000},
      {FatDate(2021, 6, 8), FatTime(20, 17, 20), 132676570400000000},
      {FatDate(2020, 2, 29), FatTime(23, 59, 58), 132274943980000000},
      {FatDate(2107, 12, 31), FatTime(23, 58, 58), 159992927380000000},
      {0, 0, 0},                                     // never set
      {FatDate(2021, 2, 29), FatTime(12, 0, 0), 0},  // no such day
      {FatDate(2021, 13, 1), FatTime(12, 0, 0), 0},
      {FatDate(2021, 6, 8), FatTime(24, 0, 0), 0},
  };
  ScopedTimeZone zone("EST5");  // FAT times are local already
  for (const Case& c : cases) {
    EXPECT_EQ(FileTimeOfFatDateTime(c.date, c.time), c.fileTime)
        << c.date << " " << c.time;
  }
}

}  // namespace
}  // namespace undel
