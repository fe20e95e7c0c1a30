/*
 * Orders texts by their upper-case forms first and their raw units second. For example, "a" and
 * "A" tie on "A", and then "A" sorts first, since 0x41 is below 0x61.
 */
#include "rankwell/text_order.h"

#include "engine/case_fold.h"

namespace rankwell {
namespace {

int CompareUnits(std::u16string_view a, std::u16string_view b) {
  // compare may return any magnitude, so this clamps it to -1, 0 or 1.
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

std::u16string UpperText(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& unit : upper) unit = undel::FoldCase(unit);
  return upper;
}

int CompareTexts(std::u16string_view a, std::u16string_view upperA,
                 std::u16string_view b, std::u16string_view upperB) {
  const int folded = CompareUnits(upperA, upperB);
  return folded != 0 ? folded : CompareUnits(a, b);
}

}  // namespace rankwell
