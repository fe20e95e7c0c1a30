#include "cli/text.h"

#include <utf8.h>

#include <cstdint>
#include <iterator>

namespace undel::cli {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  // utfcpp refuses unpaired surrogates; replace them before converting.
  std::u16string paired;
  paired.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() &&
        IsLowSurrogate(text[i + 1])) {
      paired.push_back(unit);
      paired.push_back(text[++i]);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      paired.push_back(kReplacement);
    } else {
      paired.push_back(unit);
    }
  }
  std::string out;
  out.reserve(paired.size());
  utf8::utf16to8(paired.begin(), paired.end(), std::back_inserter(out));
  return out;
}

std::string WithoutControlCharacters(std::string_view text) {
  std::string valid;
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid),
                        kReplacement);
  std::string out;
  out.reserve(valid.size());
  auto at = valid.cbegin();
  while (at != valid.cend()) {
    const auto start = at;
    const uint32_t codePoint = utf8::next(at, valid.cend());
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) {
      utf8::append(kReplacement, std::back_inserter(out));
    } else {
      out.append(start, at);
    }
  }
  return out;
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
  if (!utf8::is_valid(text.begin(), text.end())) return std::nullopt;
  std::u16string out;
  utf8::utf8to16(text.begin(), text.end(), std::back_inserter(out));
  return out;
}

char16_t** EngineText::slot() {
  units_[0] = u'\0';
  pointer_ = units_.data();
  return &pointer_;
}

std::u16string_view EngineText::view() const {
  size_t length = 0;
  while (length < units_.size() && units_[length] != u'\0') ++length;
  return std::u16string_view(units_.data(), length);
}

}  // namespace undel::cli
