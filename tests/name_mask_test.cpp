// Name masks: splitting names and masks at their last dot, trimming, and
// the mask entries compiled from a piece of the list text.
#include "engine/name_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace undel {
namespace {

TEST(NameParts, SplitAtLastDotUnlessItEndsTheText) {
  struct Case {
    std::u16string text, name, extension;
  };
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
  EXPECT_EQ(TrimWhiteSpace(u" \t*.doc \r\n"), u"*.doc");
  EXPECT_EQ(TrimWhiteSpace(u"a b"), u"a b");
  EXPECT_EQ(TrimWhiteSpace(u"   "), u"");
  // Only ASCII white space: a no-break space is part of a name.
  EXPECT_EQ(TrimWhiteSpace(u"\u00A0x"), u"\u00A0x");
}

TEST(NameFilter, MaskEndingInDotKeepsItInTheNamePart) {
  const NameFilter filter = CompileNameFilter(u"abc.");
  ASSERT_EQ(filter.namePattern.tokens.size(), 2u);
  EXPECT_EQ(filter.namePattern.tokens[1].literal, u"abc.");
  ASSERT_EQ(filter.extPattern.tokens.size(), 1u);
  EXPECT_EQ(filter.extPattern.tokens[0].literal, u"");
  EXPECT_EQ(filter.extPattern.tokens[0].after, kAnyRun);
}

}  // namespace
}  // namespace undel
