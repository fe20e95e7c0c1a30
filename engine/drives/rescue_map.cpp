#include "engine/drives/rescue_map.h"

#include <cinttypes>
#include <cstdio>

namespace undel::drives {
namespace {

constexpr std::string_view kStatusLineCharacters = "?*/-FG+";
constexpr std::string_view kBlockCharacters = "?*/-+";
constexpr char kFinished = '+';

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line without its comment: '#' starts one at the start of a line or
// after whitespace (elsewhere it is part of a field, and the field is
// refused as it stands).
std::string_view WithoutComment(std::string_view line) {
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '#' && (at == 0 || IsBlank(line[at - 1]))) {
      return line.substr(0, at);
    }
  }
  return line;
}

// Splits at blanks; at most `limit` + 1 fields are kept, so a line with too
// many is still told apart.
std::vector<std::string_view> Fields(std::string_view line, size_t limit) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size() && fields.size() <= limit) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    if (at > start) fields.push_back(line.substr(start, at - start));
  }
  return fields;
}

// A field as a refusal quotes it: a damaged file can hold a "field" of
// megabytes, so a long one is cut.
std::string Quoted(std::string_view field) {
  constexpr size_t kLongestQuoted = 40;
  if (field.size() <= kLongestQuoted) return "'" + std::string(field) + "'";
  return "'" + std::string(field.substr(0, kLongestQuoted)) + "...'";
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A number as ddrescue's reader takes it: 0x-prefixed hexadecimal,
// 0-prefixed octal, or decimal; no sign. The reason is set when it is not
// one or does not fit 64 bits.
std::optional<uint64_t> ParseNumber(std::string_view field,
                                    std::string& reason) {
  unsigned base = 10;
  std::string_view digits = field;
  if (digits.size() > 2 && digits[0] == '0' &&
      (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && digits[0] == '0') {
    base = 8;
    digits.remove_prefix(1);
  }
  if (digits.empty()) {
    reason = Quoted(field) + " is not a non-negative integer";
    return std::nullopt;
  }
  uint64_t value = 0;
  for (const char c : digits) {
    const int digit = DigitValue(c);
    if (digit >= static_cast<int>(base)) {
      reason = Quoted(field) + " is not a non-negative integer";
      return std::nullopt;
    }
    if (__builtin_mul_overflow(value, uint64_t{base}, &value) ||
        __builtin_add_overflow(value, static_cast<uint64_t>(digit), &value)) {
      reason = Quoted(field) + " does not fit 64 bits";
      return std::nullopt;
    }
  }
  return value;
}

// The one status character of a field, if it is one of `allowed`.
std::optional<char> ParseStatus(std::string_view field,
                                std::string_view allowed) {
  if (field.size() != 1 || allowed.find(field[0]) == std::string_view::npos) {
    return std::nullopt;
  }
  return field[0];
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIX64, value);
  return text;
}

RescueMapParse Refuse(size_t line, std::string reason) {
  RescueMapParse result;
  result.error = RescueMapError{line, std::move(reason)};
  return result;
}

}  // namespace

std::string RescueMapError::Describe() const {
  return "line " + std::to_string(line) + ": " + reason;
}

RescueMapParse ParseRescueMap(std::string_view text) {
  RescueMap map;
  bool haveStatusLine = false;
  size_t lineNumber = 0;
  std::string reason;
  while (!text.empty()) {
    ++lineNumber;
    const size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size()
                                                         : newline + 1);
    const std::vector<std::string_view> fields =
        Fields(WithoutComment(line), 3);
    if (fields.empty()) continue;

    if (!haveStatusLine) {
      // Maps written before ddrescue 1.20 have no pass field.
      if (fields.size() < 2 || fields.size() > 3) {
        return Refuse(lineNumber,
                      "status line is not 'position status [pass]'");
      }
      if (!ParseNumber(fields[0], reason)) return Refuse(lineNumber, reason);
      if (!ParseStatus(fields[1], kStatusLineCharacters)) {
        return Refuse(lineNumber, "unknown rescue status " + Quoted(fields[1]) +
                                      " (one of ? * / - F G +)");
      }
      if (fields.size() == 3) {
        const std::optional<uint64_t> pass = ParseNumber(fields[2], reason);
        if (!pass) return Refuse(lineNumber, reason);
        if (*pass == 0) return Refuse(lineNumber, "pass number is 0");
      }
      haveStatusLine = true;
      map.lastLine = lineNumber;
      continue;
    }

    if (fields.size() != 3) {
      return Refuse(lineNumber, "block line is not 'position size status'");
    }
    const std::optional<uint64_t> position = ParseNumber(fields[0], reason);
    if (!position) return Refuse(lineNumber, reason);
    const std::optional<uint64_t> size = ParseNumber(fields[1], reason);
    if (!size) return Refuse(lineNumber, reason);
    const std::optional<char> status = ParseStatus(fields[2], kBlockCharacters);
    if (!status) {
      return Refuse(lineNumber, "unknown block status " + Quoted(fields[2]) +
                                    " (one of ? * / - +)");
    }
    if (*size == 0) return Refuse(lineNumber, "block size is 0");
    if (*position != map.coveredBytes) {
      // Sizes are above 0, so only the first block ends nothing before it.
      if (map.coveredBytes == 0) {
        return Refuse(lineNumber,
                      "first block starts at " + Hex(*position) + ", not at 0");
      }
      return Refuse(lineNumber,
                    "block does not start where the one before ended (" +
                        Hex(*position) + " instead of " +
                        Hex(map.coveredBytes) + ")");
    }
    uint64_t end = 0;
    if (__builtin_add_overflow(*position, *size, &end)) {
      return Refuse(lineNumber, "block ends past 2^64");
    }
    if (*status != kFinished) map.unfinished.Append(*position, end);
    map.coveredBytes = end;
    map.lastLine = lineNumber;
  }
  if (!haveStatusLine) {
    return Refuse(lineNumber == 0 ? 1 : lineNumber, "no status line");
  }
  RescueMapParse result;
  result.map = std::move(map);
  return result;
}

std::optional<RescueMapError> CheckMapCoversSource(const RescueMap& map,
                                                   uint64_t sourceBytes) {
  if (map.coveredBytes >= sourceBytes) return std::nullopt;
  return RescueMapError{map.lastLine, "the map ends at byte " +
                                          Hex(map.coveredBytes) +
                                          ", before the end of the source at " +
                                          Hex(sourceBytes)};
}

}  // namespace undel::drives
