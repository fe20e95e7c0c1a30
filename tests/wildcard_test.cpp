// Wildcard patterns: compiling a mask part into tokens and matching whole
// texts against them.
#include "engine/wildcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace undel {
namespace {

// One expected token, as the fields of WildToken are compared: the literal text plus the wildcard
// kinds found just before and just after it.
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

// Each case lists every token the part must compile to, in order. A leading star gives a token
// with an empty literal. Two adjacent wildcards give another empty-literal token between them.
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
    // Labels any failure inside the loop with the part, narrowing each UTF-16 unit to char. This
    // is readable because every part here is ASCII.
    SCOPED_TRACE(std::string(c.part.begin(), c.part.end()));
    const WildPattern pattern = CompileWildPattern(c.part);
    // ASSERT rather than EXPECT, so that the indexed loop below never reads past the compiled
    // tokens.
    ASSERT_EQ(pattern.tokens.size(), c.tokens.size());
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      const WildToken& token = pattern.tokens[i];
      EXPECT_EQ(token.literal, c.tokens[i].literal) << i;
      // literalLength is a separate field, so it is checked to agree with the literal's size in
      // code units.
      EXPECT_EQ(token.literalLength, int32_t(c.tokens[i].literal.size())) << i;
      EXPECT_EQ(token.before, c.tokens[i].before) << i;
      EXPECT_EQ(token.after, c.tokens[i].after) << i;
      // Compared through != 0 so that any nonzero stored value counts as last.
      EXPECT_EQ(token.isLast != 0, c.tokens[i].isLast) << i;
    }
  }
}

TEST(WildPattern, OverLongPartHasNoTokensAndMatchesEverything) {
  const std::u16string longest(kLongestMaskPart, u'x');
  // A part of exactly kLongestMaskPart units still compiles to one literal token. The next line
  // shows it still rejects other text.
  EXPECT_EQ(CompileWildPattern(longest).tokens.size(), 1u);
  EXPECT_FALSE(MatchWildPattern(CompileWildPattern(longest), u"y"));
  // One unit more compiles to no tokens, and an empty pattern accepts every text, including the
  // empty one.
  const WildPattern tooLong = CompileWildPattern(longest + u"x");
  EXPECT_TRUE(tooLong.tokens.empty());
  EXPECT_TRUE(MatchWildPattern(tooLong, u"anything"));
  EXPECT_TRUE(MatchWildPattern(tooLong, u""));
}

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
  // Forty "*a" pairs plus a final "*b" make 82 units, within the length limit that would otherwise
  // empty the pattern.
  for (int i = 0; i < 40; ++i) pattern += u"*a";
  // The text holds no 'b', so no placement of the stars can match. With a trailing star instead,
  // the 40 required 'a's fit easily into 255.
  EXPECT_FALSE(MatchWildPattern(CompileWildPattern(pattern + u"*b"), text));
  EXPECT_TRUE(MatchWildPattern(CompileWildPattern(pattern + u"*"), text));
}

}  // namespace
}  // namespace undel
