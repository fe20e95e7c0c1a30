// Result trees made by hand for the console and command-line tests: NTFS
// records linked the way the engine links them, children in attach order,
// holdsDeleted raised on every folder above a listed deleted file. For shapes
// the fixture images do not have (further top-level nodes, empty deleted files,
// deep chains). The engine reads them as NTFS entries once SetNtfs(1) chose
// that scanner.
#ifndef UNDELEX_TESTS_HAND_TREE_H_
#define UNDELEX_TESTS_HAND_TREE_H_

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "interfaces/records.h"

namespace undel::testing {

// Links `node` as the last child of `parent` and raises holdsDeleted on
// every folder above a listed deleted file (or a folder that holds one).
inline void AttachHandNode(ResultNode* parent, ResultNode* node) {
  if (parent->hasChildren != 0) {
    parent->lastChild->nextSibling = node;
    node->prevSibling = parent->lastChild;
  } else {
    parent->hasChildren = 1;
    parent->firstChild = node;
  }
  parent->lastChild = node;
  node->parent = parent;
  parent->childCount = parent->childCount + 1;
  const bool raises =
      node->isListed != 0 && (node->holdsDeleted != 0 ||
                              (node->isDirectory == 0 && node->isDeleted != 0));
  for (ResultNode* up = parent; raises && up != nullptr; up = up->parent) {
    up->holdsDeleted = 1;
  }
}

// A new unticked node in `nodes` for `entry` (a record of the active
// scanner's kind), linked below `parent` unless that is null.
inline ResultNode* AddHandNode(std::deque<ResultNode>& nodes, void* entry,
                               bool isDirectory, bool deleted, bool listed,
                               ResultNode* parent) {
  ResultNode& node = nodes.emplace_back();
  node.tick = kUnticked;
  node.isDirectory = isDirectory ? 1 : 0;
  node.isDeleted = deleted ? 1 : 0;
  node.isListed = listed ? 1 : 0;
  node.entry = entry;
  if (parent != nullptr) AttachHandNode(parent, &node);
  return &node;
}

class HandTree {
 public:
  // The real-size field of the $FILE_NAME bytes.
  static constexpr size_t kRealSizeOffset = 48;

  // A node named `name` below `parent` (none: a top-level node); a file
  // says `size` bytes. An unlisted node stands for what the scan keeps but
  // does not show (system files).
  ResultNode* Node(std::u16string name, bool isDirectory, bool deleted,
                   ResultNode* parent, uint64_t size = 0, bool listed = true) {
    names_.push_back(std::move(name));
    NtfsEntry& entry = entries_.emplace_back();
    entry.hasFileName = 1;
    entry.isGenuine = 1;
    entry.longName.units = names_.back().c_str();
    entry.longName.length = static_cast<uint32_t>(names_.back().size());
    for (size_t i = 0; i < sizeof(size); ++i) {
      entry.fileNameInfo[kRealSizeOffset + i] =
          static_cast<uint8_t>(size >> (8 * i));
    }
    return AddHandNode(nodes_, &entry, isDirectory, deleted, listed, parent);
  }
  // A further top-level node after `previous`.
  static void ChainAfter(ResultNode* previous, ResultNode* node) {
    previous->nextSibling = node;
    node->prevSibling = previous;
  }

 private:
  std::deque<std::u16string> names_;
  std::deque<NtfsEntry> entries_;
  std::deque<ResultNode> nodes_;
};

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_HAND_TREE_H_
