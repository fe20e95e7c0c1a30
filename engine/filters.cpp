#include "engine/filters.h"

#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <ctime>
#include <optional>
#include <span>

#include "engine/bytes.h"
#include "engine/fat/dos_date_time.h"
#include "engine/tree.h"

namespace undel {
namespace {

// ---- Case folding ---------------------------------------------------------

// The library never changes the process's global locale (the caller owns
// it, and it is "C" in most programs, where towupper knows ASCII only), so
// it asks a locale object of its own.
class Utf8CharacterClasses {
 public:
  Utf8CharacterClasses()
      : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
  ~Utf8CharacterClasses() {
    if (locale_ != locale_t{}) ::freelocale(locale_);
  }
  Utf8CharacterClasses(const Utf8CharacterClasses&) = delete;
  Utf8CharacterClasses& operator=(const Utf8CharacterClasses&) = delete;

  locale_t locale() const { return locale_; }

 private:
  locale_t locale_;
};

locale_t Utf8Locale() {
  static const Utf8CharacterClasses classes;
  return classes.locale();
}

bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// ---- Mask text --------------------------------------------------------------

bool IsWhiteSpace(char16_t unit) {
  return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

// The name rule: a part without wildcards matches names that contain it.
std::u16string NormaliseNamePart(std::u16string_view part) {
  if (part.empty()) return u"*";
  if (part.find_first_of(u"*?") == std::u16string_view::npos) {
    std::u16string wrapped;
    wrapped.reserve(part.size() + 2);
    wrapped += u'*';
    wrapped += part;
    wrapped += u'*';
    return wrapped;
  }
  return std::u16string(part);
}

// The extension rule: a part without wildcards must match exactly.
std::u16string NormaliseExtensionPart(std::u16string_view part) {
  if (part.empty()) return u"*";
  return std::u16string(part);
}

// Whether `literal` stands at `position` of `text`, compared case-blind.
bool LiteralAt(std::u16string_view text, size_t position,
               std::u16string_view literal) {
  if (position > text.size() || literal.size() > text.size() - position) {
    return false;
  }
  for (size_t i = 0; i < literal.size(); ++i) {
    if (FoldCase(text[position + i]) != FoldCase(literal[i])) return false;
  }
  return true;
}

// ---- Times ------------------------------------------------------------------

constexpr uint64_t kTicksPerSecond = 10'000'000;
constexpr uint64_t kLargestCount = ~uint64_t{0};

// Days from 1970-01-01 to the given date of the proleptic Gregorian
// calendar (negative before it).
int64_t DaysFromUnixEpoch(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear =
      (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra =
      yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// ---- The node test ----------------------------------------------------------

// What the test needs of an entry, copied out of its packed record.
struct EntryFacts {
  uint64_t created = 0;   // local time
  uint64_t modified = 0;  // local time
  uint64_t size = 0;
  OwnedText longName{};
  OwnedText shortName{};
};

// NTFS $FILE_NAME bytes kept in the entry.
constexpr size_t kNtfsCreatedOffset = 8;
constexpr size_t kNtfsModifiedOffset = 16;
constexpr size_t kNtfsRealSizeOffset = 48;
// FAT directory entry.
constexpr size_t kFatCreateTimeOffset = 14;
constexpr size_t kFatCreateDateOffset = 16;
constexpr size_t kFatWriteTimeOffset = 22;
constexpr size_t kFatWriteDateOffset = 24;
constexpr size_t kFatSizeOffset = 28;

EntryFacts NtfsFacts(const NtfsEntry& entry) {
  uint8_t info[sizeof(entry.fileNameInfo)];
  std::memcpy(info, entry.fileNameInfo, sizeof(info));
  const LeReader reader(std::as_bytes(std::span(info)));
  EntryFacts facts;
  // NTFS keeps times in UTC; the limits are local times.
  facts.created = LocalFileTimeOf(reader.U64(kNtfsCreatedOffset).value_or(0));
  facts.modified = LocalFileTimeOf(reader.U64(kNtfsModifiedOffset).value_or(0));
  facts.size = reader.U64(kNtfsRealSizeOffset).value_or(0);
  facts.longName = entry.longName;
  facts.shortName = entry.shortName;
  return facts;
}

EntryFacts FatFacts(const FatEntry& entry) {
  uint8_t dirEntry[sizeof(entry.dirEntry)];
  std::memcpy(dirEntry, entry.dirEntry, sizeof(dirEntry));
  const LeReader reader(std::as_bytes(std::span(dirEntry)));
  EntryFacts facts;
  // FAT keeps local times already.
  facts.created =
      FileTimeOfFatDateTime(reader.U16(kFatCreateDateOffset).value_or(0),
                            reader.U16(kFatCreateTimeOffset).value_or(0));
  facts.modified =
      FileTimeOfFatDateTime(reader.U16(kFatWriteDateOffset).value_or(0),
                            reader.U16(kFatWriteTimeOffset).value_or(0));
  facts.size = reader.U32(kFatSizeOffset).value_or(0);
  facts.longName = entry.longName;
  facts.shortName = entry.shortName;
  return facts;
}

EntryFacts ExfatFacts(const ExfatEntry& entry) {
  EntryFacts facts;
  // exFAT times are kept in UTC here; the limits are local times.
  facts.created = LocalFileTimeOf(entry.creationTime);
  facts.modified = LocalFileTimeOf(entry.modificationTime);
  facts.size = entry.dataLength;
  facts.longName = entry.name;
  return facts;
}

std::optional<EntryFacts> FactsOf(const void* entry, int32_t entryKind) {
  if (entryKind == kNtfsEntryKind) {
    return NtfsFacts(*static_cast<const NtfsEntry*>(entry));
  }
  if (entryKind == kFatEntryKind) {
    return FatFacts(*static_cast<const FatEntry*>(entry));
  }
  if (entryKind == kExfatEntryKind) {
    return ExfatFacts(*static_cast<const ExfatEntry*>(entry));
  }
  return std::nullopt;
}

// Both ends included; an open end does not limit.
bool InWindow(uint64_t time, uint64_t from, uint64_t to) {
  if (from != kOpenTimeLimit && time < from) return false;
  if (to != kOpenTimeLimit && time > to) return false;
  return true;
}

}  // namespace

char16_t FoldCase(char16_t unit) {
  if (unit < 0x80) {
    return (unit >= u'a' && unit <= u'z') ? char16_t(unit - u'a' + u'A') : unit;
  }
  if (IsSurrogate(unit)) return unit;
  const locale_t locale = Utf8Locale();
  if (locale == locale_t{}) return unit;
  const wint_t upper = ::towupper_l(static_cast<wint_t>(unit), locale);
  return upper <= 0xFFFF && !IsSurrogate(static_cast<char16_t>(upper))
             ? static_cast<char16_t>(upper)
             : unit;
}

std::u16string_view TrimWhiteSpace(std::u16string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

NameParts SplitAtLastDot(std::u16string_view text) {
  const size_t dot = text.rfind(u'.');
  if (dot == std::u16string_view::npos || dot + 1 == text.size()) {
    return NameParts{text, {}};
  }
  return NameParts{text.substr(0, dot), text.substr(dot + 1)};
}

WildPattern CompileWildPattern(std::u16string_view part) {
  WildPattern pattern;
  if (part.size() > kLongestMaskPart) return pattern;
  size_t position = 0;
  uint8_t previousAfter = kNoWildcard;
  while (true) {
    const size_t wildcard = part.find_first_of(u"*?", position);
    if (wildcard == std::u16string_view::npos) {
      if (position < part.size()) {
        WildToken last;
        last.literal = std::u16string(part.substr(position));
        last.literalLength = static_cast<int32_t>(last.literal.size());
        last.before = previousAfter;
        last.isLast = 1;
        pattern.tokens.push_back(std::move(last));
      } else if (!pattern.tokens.empty()) {
        pattern.tokens.back().isLast = 1;
      }
      return pattern;
    }
    WildToken token;
    token.literal = std::u16string(part.substr(position, wildcard - position));
    token.literalLength = static_cast<int32_t>(token.literal.size());
    token.before = previousAfter;
    token.after = part[wildcard] == u'?' ? kOneUnit : kAnyRun;
    previousAfter = token.after;
    pattern.tokens.push_back(std::move(token));
    position = wildcard + 1;
  }
}

bool MatchWildPattern(const WildPattern& pattern, std::u16string_view text) {
  const std::vector<WildToken>& tokens = pattern.tokens;
  if (tokens.empty()) return true;
  // The pattern is walked as a row of steps: each token's literal, then the
  // wildcard after it. A "*" first takes nothing; whenever a later step
  // fails, the last "*" passed takes one unit more and the steps after it
  // are tried again from there. Only the last "*" needs to move: the ones
  // before it already took the least they could, and whatever a later
  // placement of theirs could match, the last one can match too.
  const size_t stepCount = 2 * tokens.size();
  size_t step = 0;
  size_t position = 0;
  bool starSeen = false;
  size_t stepAfterStar = 0;
  size_t starEnd = 0;  // where the text after the last "*" starts
  while (true) {
    bool advanced = false;
    if (step == stepCount) {
      if (position == text.size()) return true;
    } else {
      const WildToken& token = tokens[step / 2];
      if (step % 2 == 0) {
        if (LiteralAt(text, position, token.literal)) {
          position += token.literal.size();
          advanced = true;
        }
      } else if (token.after == kAnyRun) {
        starSeen = true;
        stepAfterStar = step + 1;
        starEnd = position;
        advanced = true;
      } else if (token.after == kOneUnit) {
        if (position < text.size()) {
          ++position;
          advanced = true;
        }
      } else {
        advanced = true;
      }
    }
    if (advanced) {
      ++step;
      continue;
    }
    if (!starSeen || starEnd >= text.size()) return false;
    position = ++starEnd;
    step = stepAfterStar;
  }
}

NameFilter CompileNameFilter(std::u16string_view piece) {
  NameFilter filter;
  filter.maskText = std::u16string(TrimWhiteSpace(piece));
  const NameParts parts = SplitAtLastDot(filter.maskText);
  filter.namePattern = CompileWildPattern(NormaliseNamePart(parts.name));
  filter.extPattern =
      CompileWildPattern(NormaliseExtensionPart(parts.extension));
  return filter;
}

bool MatchNameFilter(const NameFilter& filter, std::u16string_view name) {
  const NameParts parts = SplitAtLastDot(TrimWhiteSpace(name));
  return MatchWildPattern(filter.extPattern, parts.extension) &&
         MatchWildPattern(filter.namePattern, parts.name);
}

uint64_t LocalFileTimeOf(uint64_t utcFileTime) {
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  const std::time_t unixSeconds = static_cast<std::time_t>(
      static_cast<int64_t>(utcFileTime / kTicksPerSecond) -
      kSecondsFrom1601To1970);
  std::tm local{};
  if (::localtime_r(&unixSeconds, &local) == nullptr) return utcFileTime;
  // The wall clock of that moment differs from UTC by tm_gmtoff seconds;
  // adding it to the count gives the wall clock in the same units, with the
  // fraction of the second kept.
  const int64_t offsetSeconds = local.tm_gmtoff;
  if (offsetSeconds < 0) {
    const uint64_t back =
        static_cast<uint64_t>(-offsetSeconds) * kTicksPerSecond;
    return utcFileTime < back ? 0 : utcFileTime - back;
  }
  const uint64_t ahead = static_cast<uint64_t>(offsetSeconds) * kTicksPerSecond;
  return utcFileTime > kLargestCount - ahead ? kLargestCount
                                             : utcFileTime + ahead;
}

uint64_t FileTimeOfFatDateTime(uint16_t date, uint16_t time) {
  if (!fat::IsValidFatDate(date) || !fat::IsValidFatTime(time)) return 0;
  const int64_t year = 1980 + (date >> 9);
  const unsigned month = (date >> 5) & 0x0F;
  const unsigned day = date & 0x1F;
  const int64_t hours = time >> 11;
  const int64_t minutes = (time >> 5) & 0x3F;
  const int64_t seconds = 2 * (time & 0x1F);
  const int64_t days =
      DaysFromUnixEpoch(year, month, day) - DaysFromUnixEpoch(1601, 1, 1);
  const int64_t totalSeconds =
      ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
  return static_cast<uint64_t>(totalSeconds) * kTicksPerSecond;
}

// ---- FilterSettings
// -----------------------------------------------------------

bool FilterSettings::SetMinSize(int64_t bytes) {
  if (bytes < kOpenSizeLimit) return false;
  std::lock_guard guard(lock_);
  limits_.minSize = bytes;
  return true;
}

bool FilterSettings::SetMaxSize(int64_t bytes) {
  if (bytes < kOpenSizeLimit) return false;
  std::lock_guard guard(lock_);
  limits_.maxSize = bytes;
  return true;
}

void FilterSettings::SetCreatedFrom(uint64_t time) {
  std::lock_guard guard(lock_);
  limits_.createdFrom = time;
}

void FilterSettings::SetCreatedTo(uint64_t time) {
  std::lock_guard guard(lock_);
  limits_.createdTo = time;
}

void FilterSettings::SetModifiedFrom(uint64_t time) {
  std::lock_guard guard(lock_);
  limits_.modifiedFrom = time;
}

void FilterSettings::SetModifiedTo(uint64_t time) {
  std::lock_guard guard(lock_);
  limits_.modifiedTo = time;
}

int64_t FilterSettings::minSize() const {
  std::lock_guard guard(lock_);
  return limits_.minSize;
}

int64_t FilterSettings::maxSize() const {
  std::lock_guard guard(lock_);
  return limits_.maxSize;
}

uint64_t FilterSettings::createdFrom() const {
  std::lock_guard guard(lock_);
  return limits_.createdFrom;
}

uint64_t FilterSettings::createdTo() const {
  std::lock_guard guard(lock_);
  return limits_.createdTo;
}

uint64_t FilterSettings::modifiedFrom() const {
  std::lock_guard guard(lock_);
  return limits_.modifiedFrom;
}

uint64_t FilterSettings::modifiedTo() const {
  std::lock_guard guard(lock_);
  return limits_.modifiedTo;
}

void FilterSettings::SetNameFilters(std::u16string_view listText) {
  // Built aside and swapped in, so that a failed allocation leaves the
  // previous list whole.
  std::vector<std::unique_ptr<NameFilter>> filters;
  if (!listText.empty()) {
    size_t start = 0;
    while (true) {
      const size_t bar = listText.find(u'|', start);
      const std::u16string_view piece = listText.substr(
          start, bar == std::u16string_view::npos ? std::u16string_view::npos
                                                  : bar - start);
      filters.push_back(std::make_unique<NameFilter>(CompileNameFilter(piece)));
      if (filters.size() > 1)
        filters[filters.size() - 2]->next = filters.back().get();
      if (bar == std::u16string_view::npos) break;
      start = bar + 1;
    }
  }
  std::lock_guard guard(lock_);
  nameFilters_.swap(filters);
}

const NameFilter* FilterSettings::FirstFilter() const {
  std::lock_guard guard(lock_);
  return nameFilters_.empty() ? nullptr : nameFilters_.front().get();
}

bool FilterSettings::ReadFilter(const void* cursor, std::u16string& maskText,
                                const NameFilter*& next) const {
  next = nullptr;
  std::lock_guard guard(lock_);
  // A cursor is the address of an entry; one that is not among the current
  // entries (null, or kept from before the list was replaced) is never
  // followed.
  for (const std::unique_ptr<NameFilter>& filter : nameFilters_) {
    if (filter.get() != cursor) continue;
    maskText = filter->maskText;
    next = filter->next;
    return true;
  }
  return false;
}

bool FilterSettings::Passes(const ResultNode* node, int32_t entryKind) const {
  if (node == nullptr) return false;
  const uint8_t isDirectory = node->isDirectory;
  if (isDirectory != 0) return true;
  const void* entry = node->entry;
  if (entry == nullptr) return false;
  const std::optional<EntryFacts> facts = FactsOf(entry, entryKind);
  if (!facts) return false;

  std::lock_guard guard(lock_);
  if (!InWindow(facts->created, limits_.createdFrom, limits_.createdTo)) {
    return false;
  }
  if (!InWindow(facts->modified, limits_.modifiedFrom, limits_.modifiedTo)) {
    return false;
  }
  // The setters keep both limits at -1 or above, so an open limit is the
  // only negative value.
  if (limits_.maxSize != kOpenSizeLimit &&
      facts->size > static_cast<uint64_t>(limits_.maxSize)) {
    return false;
  }
  if (limits_.minSize != kOpenSizeLimit &&
      facts->size <= static_cast<uint64_t>(limits_.minSize)) {
    return false;
  }
  if (nameFilters_.empty()) return true;
  const std::u16string_view name = facts->longName.length != 0
                                       ? View(facts->longName)
                                       : View(facts->shortName);
  for (const std::unique_ptr<NameFilter>& filter : nameFilters_) {
    if (MatchNameFilter(*filter, name)) return true;
  }
  return false;
}

}  // namespace undel
