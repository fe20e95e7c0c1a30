// Selection ticks of the result tree and their propagation.
//
// Only eligible nodes take part: listed nodes that are deleted files, or
// folders holding deleted files. Ticking a node sets its eligible subtree
// and brings its ancestors in line (partly ticked when their eligible
// children differ). Not safe for concurrent use; callers change ticks only
// while no worker reads the tree.
#ifndef UNDELEX_ENGINE_TICKS_H_
#define UNDELEX_ENGINE_TICKS_H_

#include <cstdint>

#include "interfaces/records.h"

namespace undel {

// Scanner-specific shades of the tick rules.
struct TickRules {
  // The NTFS scanner ends the ancestor walk as soon as a node's tick equals
  // its parent's.
  bool stopWhenParentEqual = false;
  // The NTFS scanner's ClickNode toggles the node before refreshing its
  // parent; the FAT scanner's leaves it.
  bool clickNodeToggles = false;
};

TickRules TickRulesFor(int32_t entryKind);

bool IsEligible(const ResultNode& node);

// Sets `tick` (kUnticked or kTicked; other values do nothing) on `node` and
// its eligible descendants. Stops at nodes that are not eligible.
void SetSubtree(ResultNode* node, uint8_t tick);

// Brings the ancestors of `node` in line with their eligible children.
void UpdateUp(ResultNode* node, const TickRules& rules);

// A check-box click: state 0 toggles (kTicked when the node is unticked,
// else kUnticked); kPartlyTicked leaves the subtree and only updates the
// ancestors.
void ClickTreeNode(ResultNode* node, uint8_t state, const TickRules& rules);

// Refreshes the parent of `node` from it, looking at all the parent's
// children (eligible or not); see TickRules for the NTFS toggle.
void ClickSingleNode(ResultNode* node, const TickRules& rules);

}  // namespace undel

#endif  // UNDELEX_ENGINE_TICKS_H_
