#include "engine/case_fold.h"

#include <locale.h>
#include <wctype.h>

namespace undel {
namespace {

// The libraries never change the process's global locale (the caller owns
// it, and it is "C" in most programs, where towupper knows ASCII only), so
// they ask a locale object of their own.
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

}  // namespace

char16_t FoldCase(char16_t unit) {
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

}  // namespace undel
