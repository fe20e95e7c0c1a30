/*
 * Converts text between the UTF-16 that callers pass and the UTF-8 used for paths, with the utf8
 * library doing the encoding, and copies results into callers' fixed buffers. Each conversion
 * cleans its input first: ToUtf8 replaces unpaired surrogates, and FromUtf8 replaces invalid byte
 * sequences, both with U+FFFD.
 */
#include "engine/text.h"

#include <utf8.h>

#include <algorithm>
#include <iterator>

namespace undel {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Names read from a volume may hold unpaired surrogates; the UTF-8 encoder
// refuses those, so they are replaced first.
std::u16string WithPairedSurrogates(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate directly followed by a low one is a valid pair, so both units are copied
    // and i skips the low one. For example, D83D DE00 passes through unchanged, while D83D 0041
    // becomes FFFD 0041.
    if (IsHighSurrogate(unit) && i + 1 < text.size() &&
        IsLowSurrogate(text[i + 1])) {
      out.push_back(unit);
      out.push_back(text[++i]);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      out.push_back(kReplacement);
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

}  // namespace

std::u16string_view FromCaller(const char16_t* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text);
}

void CopyToCallerBuffer(std::u16string_view text, char16_t* buffer,
                        size_t capacity) {
  if (buffer == nullptr || capacity == 0) return;
  // This leaves room for the NUL. A capacity of 1 gives a count of 0, so the buffer holds only the
  // terminator.
  size_t count = std::min(text.size(), capacity - 1);
  // Text A, D83D, DE00 with capacity 3 gives a count of 2, which ends on D83D and would drop its
  // low half. The count falls to 1, so the buffer holds just A.
  if (count > 0 && count < text.size() && IsHighSurrogate(text[count - 1])) {
    --count;
  }
  std::copy_n(text.data(), count, buffer);
  buffer[count] = u'\0';
}

void CopyToCaller(std::u16string_view text, char16_t** buffer,
                  size_t capacity) {
  if (buffer == nullptr) return;
  CopyToCallerBuffer(text, *buffer, capacity);
}

std::string ToUtf8(std::u16string_view text) {
  const std::u16string paired = WithPairedSurrogates(text);
  std::string out;
  out.reserve(paired.size());
  utf8::utf16to8(paired.begin(), paired.end(), std::back_inserter(out));
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  std::string valid;
  // Invalid bytes become U+FFFD here, so utf8to16 only ever sees valid UTF-8.
  utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid),
                        kReplacement);
  std::u16string out;
  utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
  return out;
}

}  // namespace undel
