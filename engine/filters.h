// The result filters: the size and date limits and name masks a client set,
// and the test that tells whether a result node passes them. The masks are
// compiled and matched by engine/name_mask.h; an entry's times and size are
// read through interfaces/entry_fields.h.
#ifndef UNDELEX_ENGINE_FILTERS_H_
#define UNDELEX_ENGINE_FILTERS_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/name_mask.h"
#include "interfaces/records.h"

namespace undel {

// A limit with all bits set is open: it does not filter.
inline constexpr int64_t kOpenSizeLimit = -1;
inline constexpr uint64_t kOpenTimeLimit = ~uint64_t{0};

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
  // (kNtfsEntryKind, kFatEntryKind or kExfatEntryKind). Folders always pass; a
  // null node, or a file without an entry, does not.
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
