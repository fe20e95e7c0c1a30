// Walks a scan's result tree through the node links that GetTreeFirst hands
// out, the way the console shows it, and names every item by its path from
// the volume's root.
#ifndef UNDELEX_CLI_RESULT_WALK_H_
#define UNDELEX_CLI_RESULT_WALK_H_

#include <cstdint>
#include <functional>
#include <string_view>

#include "interfaces/records.h"

namespace undel::cli {

enum class Selection {
  // Deleted files and the folders that lead to them (the console's "Only
  // display deleted files").
  kDeletedOnly,
  // Every listed item.
  kEverything,
};

// One item reached by the walk. The views stay valid only during the visit.
struct WalkedItem {
  const ResultNode* node;
  std::string_view path;    // from the volume's root, joined with "/", UTF-8
  std::string_view name;    // the last part of `path`
  std::string_view folder;  // `path` without its last part; "" at the top
};

// What the walk saw, whether shown or not.
struct WalkCounts {
  uint64_t files = 0;         // listed files
  uint64_t folders = 0;       // listed folders, the root not counted
  uint64_t deletedFiles = 0;  // listed deleted files
  uint64_t items = 0;         // items handed to the visitor
};

using ItemVisitor = std::function<void(const WalkedItem&)>;

// Visits the items below `root` (the node from GetTreeFirst; the root itself
// is not an item), depth first in the engine's child order, a folder before
// its contents. Further top-level nodes chained to the root are walked as
// items at the top, as the console shows them under its root. Nodes the
// scanner did not list are skipped with everything below them; a folder
// that is not selected hides its contents. Names come from GetDictionaryName
// of the active scanner. Which nodes are selected is display/shown_nodes.h,
// the rule the console shows its lists by. The walk keeps its own stack, so a
// deep tree cannot overflow the call stack.
WalkCounts WalkResults(const ResultNode* root, Selection selection,
                       const ItemVisitor& visit);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_RESULT_WALK_H_
