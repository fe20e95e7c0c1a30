// Text as the exports take and give it (UTF-16) and as the tests write and
// compare it (UTF-8). Test text is well formed, so the conversions do not
// guard against broken sequences.
#ifndef UNDELEX_TESTS_WIDE_TEXT_H_
#define UNDELEX_TESTS_WIDE_TEXT_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace undel::testing {

// UTF-16 text as UTF-8, surrogate pairs joined.
inline std::string Utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// UTF-8 text as UTF-16, characters past the BMP as surrogate pairs.
inline std::u16string Utf16(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    char32_t c;
    size_t extra;
    if (byte < 0x80) {
      c = byte, extra = 0;
    } else if (byte < 0xE0) {
      c = byte & 0x1F, extra = 1;
    } else if (byte < 0xF0) {
      c = byte & 0x0F, extra = 2;
    } else {
      c = byte & 0x07, extra = 3;
    }
    for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) {
      c = (c << 6) | (utf8[i + k] & 0x3F);
    }
    i += 1 + extra;
    if (c >= 0x10000) {
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

// A path as the exports take it.
inline std::u16string Wide(const std::filesystem::path& path) {
  return Utf16(path.string());
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_WIDE_TEXT_H_
