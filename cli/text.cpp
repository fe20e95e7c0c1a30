/*
 * Converts between the engine's UTF-16 and the terminal's UTF-8 with the utf8 library. Instead of
 * failing, it replaces unpaired surrogates, invalid bytes and control characters by U+FFFD. The
 * Append forms write into a caller's buffer, and the printable-ASCII check lets the common case
 * skip decoding. EngineText owns a fixed buffer whose address the engine receives through slot().
 */
#include "cli/text.h"

#include <utf8.h>

#include <cstdint>
#include <iterator>

namespace undel::cli {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool IsControlCharacter(uint32_t codePoint) {
  // C0 below 0x20, DEL at 0x7F and C1 from 0x80 to 0x9F, so tab and newline count as control
  // characters too.
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// Printable ASCII needs neither decoding nor replacing.
bool IsPrintableAscii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

}  // namespace

void AppendUtf8(std::u16string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t codePoint = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() &&
        IsLowSurrogate(text[i + 1])) {
      // A pair becomes one code point, and i skips the low unit: D83D DE00 gives 0x10000 + (0x3D
      // << 10) + 0x200 = 0x1F600.
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      // An unpaired surrogate has no UTF-8 form.
      codePoint = kReplacement;
    }
    utf8::append(codePoint, std::back_inserter(out));
  }
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendUtf8(text, out);
  return out;
}

void AppendWithoutControlCharacters(std::string_view text,
                                    fmt::memory_buffer& out) {
  if (IsPrintableAscii(text)) {
    out.append(text.data(), text.data() + text.size());
    return;
  }
  // Invalid input takes the allocating path, which replaces bad sequences first, because
  // utf8::next below throws on invalid bytes.
  if (!utf8::is_valid(text.begin(), text.end())) {
    const std::string replaced = WithoutControlCharacters(text);
    out.append(replaced.data(), replaced.data() + replaced.size());
    return;
  }
  auto at = text.begin();
  while (at != text.end()) {
    const auto start = at;
    const uint32_t codePoint = utf8::next(at, text.end());
    if (IsControlCharacter(codePoint)) {
      utf8::append(kReplacement, std::back_inserter(out));
    } else {
      // A kept code point is copied as its original bytes, so nothing is re-encoded.
      out.append(start, at);
    }
  }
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
    if (IsControlCharacter(codePoint)) {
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
  // Writing a NUL first makes view() return an empty text when the export writes nothing. The
  // pointer is reset on each call, so it always points into this object's buffer.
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
