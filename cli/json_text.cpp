#include "cli/json_text.h"

#include <utf8.h>

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

namespace undel::cli {
namespace {

void Append(std::string_view text, fmt::memory_buffer& out) {
  out.append(text.data(), text.data() + text.size());
}

// The escape of an ASCII byte, or "" when it stands for itself.
std::string_view ShortEscape(unsigned char byte) {
  switch (byte) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      return {};
  }
}

bool NeedsEscape(unsigned char byte) {
  return byte < 0x20 || byte == '"' || byte == '\\';
}

// Whether any byte of `word` is zero. Exact as an answer for the whole
// word: a byte above a zero one may be flagged too, never one alone.
constexpr bool HasZeroByte(uint64_t word) {
  return ((word - 0x0101010101010101) & ~word & 0x8080808080808080) != 0;
}

}  // namespace

bool IsPlainJsonText(std::string_view text) {
  // Eight bytes at a time: a listing asks this of every path, and most
  // paths are plain ASCII.
  constexpr uint64_t kEach = 0x0101010101010101;
  constexpr uint64_t kHighBits = kEach * 0x80;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & kHighBits) != 0) return false;  // a byte of 0x80 or above
    // Every byte is below 0x80 now, so adding 0x60 carries into no
    // neighbour, and leaves a byte's high bit clear only for a control
    // character (below 0x20).
    if (((word + kEach * 0x60) & kHighBits) != kHighBits) return false;
    if (HasZeroByte(word ^ (kEach * '"')) ||
        HasZeroByte(word ^ (kEach * '\\'))) {
      return false;
    }
  }
  for (; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80 || NeedsEscape(byte)) return false;
  }
  return true;
}

void AppendPlainJsonString(std::string_view text, fmt::memory_buffer& out) {
  out.push_back('"');
  Append(text, out);
  out.push_back('"');
}

void AppendJsonString(std::string_view text, fmt::memory_buffer& out) {
  out.push_back('"');
  if (IsPlainJsonText(text)) {
    Append(text, out);
  } else if (utf8::is_valid(text.begin(), text.end())) {
    // Bytes of multi-byte sequences are all 0x80 or above and pass as they
    // are; only ASCII bytes can need an escape.
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (!NeedsEscape(byte)) {
        out.push_back(c);
      } else if (const std::string_view escape = ShortEscape(byte);
                 !escape.empty()) {
        Append(escape, out);
      } else {
        fmt::format_to(std::back_inserter(out), "\\u{:04x}", byte);
      }
    }
  } else {
    // Names from the engine are valid UTF-8; anything else takes the JSON
    // library's own replacement, which decides how many bytes each U+FFFD
    // stands for.
    const std::string quoted =
        nlohmann::json(std::string(text))
            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Append(std::string_view(quoted).substr(1, quoted.size() - 2), out);
  }
  out.push_back('"');
}

void AppendJsonNumber(uint64_t value, fmt::memory_buffer& out) {
  const fmt::format_int digits(value);
  out.append(digits.data(), digits.data() + digits.size());
}

void AppendJsonNumber(int64_t value, fmt::memory_buffer& out) {
  const fmt::format_int digits(value);
  out.append(digits.data(), digits.data() + digits.size());
}

void AppendJsonBool(bool value, fmt::memory_buffer& out) {
  Append(value ? "true" : "false", out);
}

}  // namespace undel::cli
