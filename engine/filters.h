// The result filters: size and date limits, name masks, and the test that
// tells whether a result node passes them.
//
// Masks: a list text cut at "|" gives one NameFilter per piece; a piece is
// split at its last "." into a name part and an extension part, each
// compiled into a WildPattern of "*" (any run of units) and "?" (exactly one
// unit). A part without wildcards matches names that contain it (name part)
// or only itself (extension part). FAT and NTFS names are case-insensitive,
// so masks match without regard to case.
#ifndef UNDELEX_ENGINE_FILTERS_H_
#define UNDELEX_ENGINE_FILTERS_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/records.h"

namespace undel {

// A limit with all bits set is open: it does not filter.
inline constexpr int64_t kOpenSizeLimit = -1;
inline constexpr uint64_t kOpenTimeLimit = ~uint64_t{0};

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

// One entry of the mask list.
struct NameFilter {
  std::u16string maskText;  // the piece of the list text, trimmed
  WildPattern namePattern;  // for the part of a name before its last dot
  WildPattern extPattern;   // for the part after it
  const NameFilter* next = nullptr;
};

// The case-insensitive form of one UTF-16 unit: its simple upper-case
// mapping from the C.UTF-8 locale's character classes (as NTFS compares
// names through its upper-case table); surrogates and units whose upper case
// lies outside the BMP stay as they are. Where the system lacks C.UTF-8,
// only ASCII letters are folded.
char16_t FoldCase(char16_t unit);

// `text` without white space (tab, line feed, vertical tab, form feed,
// carriage return, space) at either end.
std::u16string_view TrimWhiteSpace(std::u16string_view text);

// A name or mask split at its last "."; a dot in last place, or no dot,
// leaves the whole text as the name part and an empty extension part.
struct NameParts {
  std::u16string_view name;
  std::u16string_view extension;
};
NameParts SplitAtLastDot(std::u16string_view text);

// Compiles an already normalised mask part into tokens.
WildPattern CompileWildPattern(std::u16string_view part);

// Whether `text` matches `pattern` as a whole: "*" stands for any run of
// units (every length is tried), "?" for exactly one unit, and literals
// compare through FoldCase.
bool MatchWildPattern(const WildPattern& pattern, std::u16string_view text);

// One entry made from one piece of the list text.
NameFilter CompileNameFilter(std::u16string_view piece);

// Whether `name` (trimmed, split at its last dot) matches the entry.
bool MatchNameFilter(const NameFilter& filter, std::u16string_view name);

// Local time of an NTFS time (100 ns units since 1601-01-01 UTC) in the same
// units: the offset of the local zone at that moment (daylight saving time
// included) is added. Values beyond the count's range are clamped.
uint64_t LocalFileTimeOf(uint64_t utcFileTime);

// A FAT date and time word as 100 ns units since 1601-01-01 of local time,
// without zone conversion; 0 (1601-01-01 00:00:00) when the date or time is
// not valid.
uint64_t FileTimeOfFatDateTime(uint16_t date, uint16_t time);

// The filter settings of the engine. Both scanners always hold the same
// values (every setter writes both, every query reads the same), so the
// engine keeps one object for both.
//
// Safe for concurrent use: every method takes the object's lock. Cursors
// handed out by FirstFilter / ReadFilter stay valid until the next
// SetNameFilters.
class FilterSettings {
 public:
  FilterSettings() = default;
  FilterSettings(const FilterSettings&) = delete;
  FilterSettings& operator=(const FilterSettings&) = delete;

  // Refused (false, nothing stored) below -1.
  bool SetMinSize(int64_t bytes);
  bool SetMaxSize(int64_t bytes);
  void SetCreatedFrom(uint64_t time);
  void SetCreatedTo(uint64_t time);
  void SetModifiedFrom(uint64_t time);
  void SetModifiedTo(uint64_t time);

  int64_t minSize() const;
  int64_t maxSize() const;
  uint64_t createdFrom() const;
  uint64_t createdTo() const;
  uint64_t modifiedFrom() const;
  uint64_t modifiedTo() const;

  // Replaces the masks with those of `listText`; an empty text leaves none.
  void SetNameFilters(std::u16string_view listText);

  // The first mask entry, or null when there is none.
  const NameFilter* FirstFilter() const;
  // When `cursor` is one of the current entries: copies its mask text into
  // `maskText`, writes the entry after it (null after the last) into `next`
  // and returns true. Otherwise false, and `next` is null.
  bool ReadFilter(const void* cursor, std::u16string& maskText,
                  const NameFilter*& next) const;

  // Whether the node passes. `entryKind` says how its entry is laid out
  // (kNtfsEntryKind, kFatEntryKind or kExfatEntryKind). Folders always pass; a null node, or
  // a file without an entry, does not.
  bool Passes(const ResultNode* node, int32_t entryKind) const;

 private:
  struct Limits {
    int64_t minSize = kOpenSizeLimit;
    int64_t maxSize = kOpenSizeLimit;
    uint64_t createdFrom = kOpenTimeLimit;
    uint64_t createdTo = kOpenTimeLimit;
    uint64_t modifiedFrom = kOpenTimeLimit;
    uint64_t modifiedTo = kOpenTimeLimit;
  };

  mutable std::mutex lock_;
  Limits limits_;
  // Each entry in its own allocation, so that the pointers handed out as
  // cursors stay put; linked in list order through NameFilter::next.
  std::vector<std::unique_ptr<NameFilter>> nameFilters_;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_FILTERS_H_
