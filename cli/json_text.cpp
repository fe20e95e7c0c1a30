#include "cli/json_text.h"

#include <utf8.h>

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

}  // namespace

bool IsPlainJsonText(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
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
