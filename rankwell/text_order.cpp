#include "rankwell/text_order.h"

#include <locale.h>
#include <wctype.h>

namespace rankwell {
namespace {

class Utf8CharacterClasses {
 public:
  Utf8CharacterClasses()
      : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
  ~Utf8CharacterClasses() {
    if (locale_ != locale_t{}) ::freelocale(locale_);
  }
  Utf8CharacterClasses(const Utf8CharacterClasses&) = delete;
  Utf8CharacterClasses& operator=(const Utf8CharacterClasses&) = delete;

  locale_t locale() const { return locale_; }

 private:
  locale_t locale_;
};

locale_t Utf8Locale() {
  static const Utf8CharacterClasses classes;
  return classes.locale();
}

bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

int CompareUnits(std::u16string_view a, std::u16string_view b) {
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

char16_t UpperUnit(char16_t unit) {
  if (unit < 0x80) {
    return (unit >= u'a' && unit <= u'z') ? char16_t(unit - u'a' + u'A') : unit;
  }
  if (IsSurrogate(unit)) return unit;
  const locale_t locale = Utf8Locale();
  if (locale == locale_t{}) return unit;
  const wint_t upper = ::towupper_l(static_cast<wint_t>(unit), locale);
  return upper <= 0xFFFF && !IsSurrogate(upper) ? static_cast<char16_t>(upper)
                                                : unit;
}

std::u16string UpperText(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& unit : upper) unit = UpperUnit(unit);
  return upper;
}

int CompareTexts(std::u16string_view a, std::u16string_view upperA,
                 std::u16string_view b, std::u16string_view upperB) {
  const int folded = CompareUnits(upperA, upperB);
  return folded != 0 ? folded : CompareUnits(a, b);
}

}  // namespace rankwell
