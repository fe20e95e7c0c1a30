/*
 * Decides whether a result node passes the client's filters, and holds those filters. An entry of
 * any of the three layouts is first copied into an EntryFacts, with its times brought to local
 * time, so that one test serves every file system. FilterSettings guards its limits and mask list
 * with a single mutex. Passes gathers the facts before taking that lock, then tests the dates, the
 * sizes and finally the names.
 */
#include "engine/filters.h"

#include <optional>

#include "engine/fat/dos_date_time.h"
#include "engine/file_time.h"
#include "engine/tree.h"
#include "interfaces/entry_fields.h"

namespace undel {
namespace {

// ---- The node test ----------------------------------------------------------

// What the test needs of an entry, copied out of its packed record.
struct EntryFacts {
  uint64_t created = 0;   // local time
  uint64_t modified = 0;  // local time
  uint64_t size = 0;
  OwnedText longName{};
  OwnedText shortName{};
};

// Times and size come from the fields ReadFileNameInfo returns; the real size is the one tested.
EntryFacts NtfsFacts(const NtfsEntry& entry) {
  const FileNameInfoFields fields = ReadFileNameInfo(entry);
  EntryFacts facts;
  // NTFS keeps times in UTC; the limits are local times.
  facts.created = LocalFileTimeOf(fields.created);
  facts.modified = LocalFileTimeOf(fields.modified);
  facts.size = fields.realSize;
  facts.longName = entry.longName;
  facts.shortName = entry.shortName;
  return facts;
}

// The stored date and time are converted as they stand, with no shift between zones.
EntryFacts FatFacts(const FatEntry& entry) {
  const DirEntryFields fields = ReadDirEntry(entry);
  EntryFacts facts;
  // FAT keeps local times already.
  facts.created =
      fat::FileTimeOfFatDateTime(fields.createDate, fields.createTime);
  facts.modified =
      fat::FileTimeOfFatDateTime(fields.writeDate, fields.writeTime);
  facts.size = fields.size;
  facts.longName = entry.longName;
  facts.shortName = entry.shortName;
  return facts;
}

// No short name is set, so the name test sees only the entry's one name, or an empty text.
EntryFacts ExfatFacts(const ExfatEntry& entry) {
  EntryFacts facts;
  // exFAT times are kept in UTC here; the limits are local times.
  facts.created = LocalFileTimeOf(entry.creationTime);
  facts.modified = LocalFileTimeOf(entry.modificationTime);
  facts.size = entry.dataLength;
  facts.longName = entry.name;
  return facts;
}

// An unknown kind gives no facts, and Passes then refuses the node.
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
  // With from 100 and to 200, both 100 and 200 pass, while 99 and 201 fail; an all-ones limit
  // stands for an open end and is never a real bound.
  if (from != kOpenTimeLimit && time < from) return false;
  if (to != kOpenTimeLimit && time > to) return false;
  return true;
}

}  // namespace

// ---- FilterSettings ----------------------------------------------------

bool FilterSettings::SetMinSize(int64_t bytes) {
  // -1 (open) is accepted and -2 is refused, leaving the old limit in place.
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
  // "*.txt|report" gives two entries; a piece left empty, as in "a||b", compiles to "*" for both
  // parts.
  if (!listText.empty()) {
    size_t start = 0;
    while (true) {
      const size_t bar = listText.find(u'|', start);
      const std::u16string_view piece = listText.substr(
          start, bar == std::u16string_view::npos ? std::u16string_view::npos
                                                  : bar - start);
      filters.push_back(std::make_unique<NameFilter>(CompileNameFilter(piece)));
      // Each new entry is linked from the one before it. The unique_ptr keeps that address fixed
      // when the vector grows.
      if (filters.size() > 1)
        filters[filters.size() - 2]->next = filters.back().get();
      if (bar == std::u16string_view::npos) break;
      // A trailing "|" leaves start at the end, so the loop makes one last, empty piece.
      start = bar + 1;
    }
  }
  std::lock_guard guard(lock_);
  // The old list moves into `filters`, which is destroyed after the guard, so the old entries are
  // freed once the lock is released.
  nameFilters_.swap(filters);
}

const NameFilter* FilterSettings::FirstFilter() const {
  std::lock_guard guard(lock_);
  return nameFilters_.empty() ? nullptr : nameFilters_.front().get();
}

bool FilterSettings::ReadFilter(const void* cursor, std::u16string& maskText,
                                const NameFilter*& next) const {
  // Cleared first, so that every false return leaves it null.
  next = nullptr;
  std::lock_guard guard(lock_);
  // A cursor is the address of an entry; one that is not among the current
  // entries (null, or kept from before the list was replaced) is never
  // followed.
  for (const std::unique_ptr<NameFilter>& filter : nameFilters_) {
    // Only addresses are compared; the cursor itself is never dereferenced, so a stale one does no
    // harm.
    if (filter.get() != cursor) continue;
    maskText = filter->maskText;
    next = filter->next;
    return true;
  }
  return false;
}

// The facts are read before the lock is taken; only the limits and the masks need it.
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
  // The maximum lets a size equal to it through, but the minimum does not: with minSize 100, a
  // 100-byte file fails and a 101-byte file passes.
  if (limits_.minSize != kOpenSizeLimit &&
      facts->size <= static_cast<uint64_t>(limits_.minSize)) {
    return false;
  }
  // With no masks set, every name passes.
  if (nameFilters_.empty()) return true;
  // The long name is tested when there is one, and otherwise the short name.
  const std::u16string_view name = facts->longName.length != 0
                                       ? View(facts->longName)
                                       : View(facts->shortName);
  // One matching mask is enough.
  for (const std::unique_ptr<NameFilter>& filter : nameFilters_) {
    if (MatchNameFilter(*filter, name)) return true;
  }
  return false;
}

}  // namespace undel
