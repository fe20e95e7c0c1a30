// Case folding of name units, shared by the name masks and rankwell's text
// order.
#include "engine/case_fold.h"

#include <gtest/gtest.h>

#include <vector>

namespace undel {
namespace {

TEST(FoldCase, FoldsLettersOfTheCommonScriptsAndKeepsTheRest) {
  struct Case {
    char16_t lower;
    char16_t upper;
  };
  // Both Greek final sigma and sigma fold to capital sigma, so names that differ only in those
  // letters compare equal.
  const std::vector<Case> pairs = {
      {u'a', u'A'}, {u'z', u'Z'}, {u'é', u'É'}, {u'ÿ', u'Ÿ'},
      {u'ł', u'Ł'}, {u'č', u'Č'}, {u'α', u'Α'}, {u'ς', u'Σ'},
      {u'σ', u'Σ'}, {u'ж', u'Ж'}, {u'ё', u'Ё'}, {u'ґ', u'Ґ'},
  };
  for (const Case& pair : pairs) {
    EXPECT_EQ(FoldCase(pair.lower), FoldCase(pair.upper)) << int(pair.lower);
    EXPECT_EQ(FoldCase(pair.lower), pair.upper) << int(pair.lower);
  }
  // Digits, punctuation, a CJK character, ß, each lone surrogate half and 0 all come back
  // unchanged, because folding maps one unit to one unit.
  for (char16_t unchanged : {u'1', u'_', u'.', u'文', u'ß', char16_t(0xD83D),
                             char16_t(0xDE00), char16_t(0)}) {
    EXPECT_EQ(FoldCase(unchanged), unchanged) << int(unchanged);
  }
}

}  // namespace
}  // namespace undel
