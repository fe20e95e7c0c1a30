// How the lists order their texts: without regard to case first, then by
// the units as they are, so that the order is total and does not depend on
// the order of the rows.
#ifndef UNDELEX_RANKWELL_TEXT_ORDER_H_
#define UNDELEX_RANKWELL_TEXT_ORDER_H_

#include <string>
#include <string_view>

namespace rankwell {

// `text` with every unit replaced by its upper-case form (undel::FoldCase:
// the engine's name masks fold the same way).
std::u16string UpperText(std::u16string_view text);

// Negative, 0 or positive as `a` sorts before, with or after `b`, given
// their upper-case forms `upperA` and `upperB`: the upper-case forms decide
// first, unit by unit; when they are equal the texts as they are decide.
int CompareTexts(std::u16string_view a, std::u16string_view upperA,
                 std::u16string_view b, std::u16string_view upperB);

}  // namespace rankwell

#endif  // UNDELEX_RANKWELL_TEXT_ORDER_H_
