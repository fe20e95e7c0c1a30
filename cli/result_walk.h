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
  uint64_t number;          // the item's place in the whole walk, from 0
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

// The part of the items one of several walks of the same tree visits: the
// items in every `count`-th run of `runItems` items, starting with run
// `index`. The walks count every item; each visits only its own.
struct WalkShare {
  uint32_t index = 0;
  uint32_t count = 1;
  uint64_t runItems = UINT64_MAX;

  bool Holds(uint64_t itemNumber) const {
    return itemNumber / runItems % count == index;
  }
};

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
// The first item WalkResults would visit, or null.
const ResultNode* FirstItem(const ResultNode* root, Selection selection);
// The same walk, visiting only the items of `share`; the counts are those
// of the whole walk.
WalkCounts WalkResults(const ResultNode* root, Selection selection,
                       const WalkShare& share, const ItemVisitor& visit);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_RESULT_WALK_H_
