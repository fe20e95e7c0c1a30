#include "console/RecoveryCount.h"

#include <cstring>
#include <vector>

#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"

namespace {

// Whether the save worker writes `file`: a single-node request writes every
// deleted file below its node (and every live one with `liveFiles`); the
// all-ticked request writes the listed deleted files that are ticked.
bool IsWritten(const ResultNode& file, bool singleNode, bool liveFiles) {
  if (singleNode) return liveFiles || file.isDeleted != 0;
  return file.isDeleted != 0 && file.isListed != 0 && file.tick == kTicked;
}

// The files written for `start` and what lies below it, walked with a stack
// of its own so that a deep tree cannot overflow the call stack.
uint64_t CountBranch(const ResultNode& start, bool singleNode, bool liveFiles) {
  if (start.isDirectory == 0) {
    return IsWritten(start, singleNode, liveFiles) ? 1 : 0;
  }
  if (start.hasChildren == 0) return 0;
  uint64_t count = 0;
  // Copies: the records are packed, so no reference may bind to a field.
  const ResultNode* first = start.firstChild;
  std::vector<const ResultNode*> pending{first};
  while (!pending.empty()) {
    const ResultNode* node = pending.back();
    if (node == nullptr) {
      pending.pop_back();
      continue;
    }
    pending.back() = node->nextSibling;
    if (node->isDirectory == 0) {
      if (IsWritten(*node, singleNode, liveFiles)) ++count;
    } else if (node->hasChildren != 0) {
      const ResultNode* firstChild = node->firstChild;
      pending.push_back(firstChild);
    }
  }
  return count;
}

bool ReadInteger(uint32_t list, int32_t row, int32_t column, int64_t& value) {
  unsigned char bytes[sizeof value] = {};
  if (GetSortValueN(bytes, sizeof bytes, row, column, list) != sizeof bytes) {
    return false;
  }
  std::memcpy(&value, bytes, sizeof value);
  return true;
}

}  // namespace

uint64_t FilesToRecover(const ResultNode* node, bool liveFiles) {
  ResultNode* root = nullptr;
  if (GetTreeFirst(&root) == 0 || root == nullptr) return 0;
  if (node != nullptr && node != root) {
    return node->isListed != 0 ? CountBranch(*node, true, liveFiles) : 0;
  }
  // The root gets no folder of its own: its listed children are the
  // starts.
  const bool singleNode = node != nullptr;
  uint64_t count = 0;
  for (const ResultNode* child = root->firstChild; child != nullptr;
       child = child->nextSibling) {
    if (child->isListed != 0) {
      count += CountBranch(*child, singleNode, liveFiles);
    }
  }
  return count;
}

uint64_t FilesToRecoverFromList(uint32_t list, int32_t tickColumn,
                                int32_t nodeColumn, int32_t tickValue) {
  uint64_t count = 0;
  const int32_t rows = GetListCount(list);
  for (int32_t row = 0; row < rows; ++row) {
    int64_t tick = 0;
    int64_t cell = 0;
    if (!ReadInteger(list, row, tickColumn, tick) ||
        static_cast<int32_t>(tick) != tickValue ||
        !ReadInteger(list, row, nodeColumn, cell) || cell == 0) {
      continue;
    }
    const auto* node = reinterpret_cast<const ResultNode*>(
        static_cast<uintptr_t>(static_cast<uint64_t>(cell)));
    if (node->isDirectory == 0) ++count;
  }
  return count;
}
