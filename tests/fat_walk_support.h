// What the FAT walk and deep-pass tests share: a reporter that records the
// progress a pass reports, and readers of the tree a pass built.
#ifndef UNDELEX_TESTS_FAT_WALK_SUPPORT_H_
#define UNDELEX_TESTS_FAT_WALK_SUPPORT_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/fat/pass_reporter.h"
#include "engine/tree.h"

namespace undel::testing {

// Records what a pass reports, and asks it to stop after `stopAfterPolls`
// polls.
class RecordingReporter final : public fat::PassReporter {
 public:
  bool StopRequested() override { return ++polls > stopAfterPolls; }
  void StartProgress(uint64_t end) override {
    position = 0;
    progressEnd = end;
  }
  void AdvanceProgress(uint64_t units) override {
    position = std::min(position + units, progressEnd);
  }
  void FileFound(std::u16string_view name) override {
    ++files;
    lastName = name;
  }
  void FolderFound() override { ++folders; }

  uint64_t polls = 0;
  uint64_t stopAfterPolls = UINT64_MAX;
  uint64_t position = 0, progressEnd = 0, files = 0, folders = 0;
  std::u16string lastName;
};

inline std::u16string NameOf(const ResultNode* node) {
  return std::u16string(DisplayName(node->entry, kFatEntryKind));
}

inline const FatEntry& EntryOf(const ResultNode* node) {
  return *static_cast<const FatEntry*>(node->entry);
}

// The child of `node` shown as `name`, or null.
inline const ResultNode* Child(const ResultNode* node, std::u16string_view name) {
  for (const ResultNode* c = node->firstChild; c; c = c->nextSibling) {
    if (NameOf(c) == name) return c;
  }
  return nullptr;
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_FAT_WALK_SUPPORT_H_
