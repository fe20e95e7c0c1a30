/*
 * Turns the Sort key text into SortKey values, all or none. ParseSortKeys cuts the text at each
 * comma, ParseKey cuts each piece at its first bar, and ParseNumber reads both halves as plain
 * decimals. Any bad piece, a direction other than 1 or 2, or a key count other than keyCount
 * yields nullopt.
 */
#include "rankwell/sort_keys.h"

#include <limits>

namespace rankwell {
namespace {

// A decimal number of at least one digit that fits in 32 bits.
std::optional<int32_t> ParseNumber(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  // Summing in 64 bits lets the check after each digit catch overflow. "2147483648" reaches
  // 2147483648 on its last digit and is refused, and no 32-bit prefix times 10 plus 9 can overflow
  // int64_t.
  int64_t value = 0;
  for (const char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return std::nullopt;
    value = value * 10 + (unit - u'0');
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<SortKey> ParseKey(std::u16string_view text) {
  const size_t bar = text.find(u'|');
  if (bar == std::u16string_view::npos) return std::nullopt;
  const std::optional<int32_t> field = ParseNumber(text.substr(0, bar));
  const std::optional<int32_t> direction = ParseNumber(text.substr(bar + 1));
  if (!field || !direction || (*direction != 1 && *direction != 2)) {
    return std::nullopt;
  }
  return SortKey{*field, *direction == 2};
}

}  // namespace

std::optional<std::vector<SortKey>> ParseSortKeys(std::u16string_view text,
                                                  int32_t keyCount) {
  if (keyCount < 1) return std::nullopt;
  std::vector<SortKey> keys;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(u',', start);
    // A trailing comma leaves an empty last piece with no bar, so "0|1," is refused.
    const std::optional<SortKey> key = ParseKey(text.substr(
        start, comma == std::u16string_view::npos ? std::u16string_view::npos
                                                  : comma - start));
    if (!key) return std::nullopt;
    keys.push_back(*key);
    if (keys.size() > static_cast<size_t>(keyCount)) return std::nullopt;
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  if (keys.size() != static_cast<size_t>(keyCount)) return std::nullopt;
  return keys;
}

}  // namespace rankwell
