// Wildcard patterns over UTF-16 names: a part of a mask compiled into
// literal runs separated by "*" (any run of units) and "?" (exactly one
// unit), and the match of a whole text against it. Literals compare through
// FoldCase: FAT and NTFS names are case-insensitive.
#ifndef UNDELEX_ENGINE_WILDCARD_H_
#define UNDELEX_ENGINE_WILDCARD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace undel {

// Wildcard codes of WildToken.before / WildToken.after.
enum : uint8_t { kNoWildcard = 0, kOneUnit = 1, kAnyRun = 2 };

// A normalised mask part longer than this compiles to no tokens, and so
// matches every text.
inline constexpr size_t kLongestMaskPart = 5000;

// A literal run of a mask and the wildcards on either side of it.
struct WildToken {
  std::u16string literal;
  int32_t literalLength = 0;
  uint8_t before = kNoWildcard;  // the wildcard in front of the literal
  uint8_t after = kNoWildcard;   // the wildcard that follows it
  uint8_t isLast = 0;
};

struct WildPattern {
  std::vector<WildToken> tokens;  // none: matches every text
};

// Compiles an already normalised mask part into tokens.
WildPattern CompileWildPattern(std::u16string_view part);

// Whether `text` matches `pattern` as a whole: "*" stands for any run of
// units (every length is tried), "?" for exactly one unit, and literals
// compare through FoldCase.
bool MatchWildPattern(const WildPattern& pattern, std::u16string_view text);

}  // namespace undel

#endif  // UNDELEX_ENGINE_WILDCARD_H_
