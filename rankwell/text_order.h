// How the lists order their texts: without regard to case first, then by
// the units as they are, so that the order is total and does not depend on
// the order of the rows.
#ifndef UNDELEX_RANKWELL_TEXT_ORDER_H_
#define UNDELEX_RANKWELL_TEXT_ORDER_H_

#include <string>
#include <string_view>

namespace rankwell {

// The upper-case form of one UTF-16 unit by the C.UTF-8 locale's character
// classes (a locale object of the library's own: the process's global locale
// is left alone). Surrogates stay as they are; where the system lacks
// C.UTF-8, only ASCII letters are folded.
char16_t UpperUnit(char16_t unit);

// `text` with every unit replaced by UpperUnit.
std::u16string UpperText(std::u16string_view text);

// Negative, 0 or positive as `a` sorts before, with or after `b`, given
// their upper-case forms `upperA` and `upperB`: the upper-case forms decide
// first, unit by unit; when they are equal the texts as they are decide.
int CompareTexts(std::u16string_view a, std::u16string_view upperA,
                 std::u16string_view b, std::u16string_view upperB);

}  // namespace rankwell

#endif  // UNDELEX_RANKWELL_TEXT_ORDER_H_
