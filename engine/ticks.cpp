/*
 * Keeps the ticks of result nodes (unticked, ticked, partly ticked) consistent. SetSubtree pushes
 * a state down the eligible subtree, and UpdateUp recomputes ancestors from their children.
 * ClickTreeNode and ClickSingleNode combine the two steps, and TickRulesFor turns the NTFS
 * variations on by entry kind.
 */
#include "engine/ticks.h"

#include <vector>

namespace undel {

TickRules TickRulesFor(int32_t entryKind) {
  // The NTFS kind turns both rules on; every other kind leaves both off.
  const bool ntfs = entryKind == kNtfsEntryKind;
  return TickRules{.stopWhenParentEqual = ntfs, .clickNodeToggles = ntfs};
}

bool IsEligible(const ResultNode& node) {
  return node.isListed && (node.isDirectory ? node.holdsDeleted : node.isDeleted);
}

void SetSubtree(ResultNode* node, uint8_t tick) {
  // kPartlyTicked is rejected here, which is how ClickTreeNode with kPartlyTicked updates only the
  // ancestors.
  if (tick != kUnticked && tick != kTicked) return;
  if (node == nullptr || !IsEligible(*node)) return;
  // Folder chains on a damaged volume can be very deep: walk with an explicit
  // stack rather than recursion. Children are pushed in reverse so that they
  // are visited depth first in sibling order.
  std::vector<ResultNode*> pending{node};
  while (!pending.empty()) {
    ResultNode* current = pending.back();
    pending.pop_back();
    current->tick = tick;
    for (ResultNode* child = current->lastChild; child != nullptr;
         child = child->prevSibling) {
      // An ineligible child is never pushed, so its whole subtree keeps its ticks.
      if (IsEligible(*child)) pending.push_back(child);
    }
  }
}

void UpdateUp(ResultNode* node, const TickRules& rules) {
  ResultNode* p = node;
  while (p != nullptr && IsEligible(*p) && p->parent != nullptr &&
         IsEligible(*p->parent)) {
    ResultNode* q = p->parent;
    if (rules.stopWhenParentEqual && p->tick == q->tick) return;
    // A partly ticked child makes its parent partly ticked without looking at the siblings. If the
    // parent already is, the ancestors above it are taken as settled.
    if (p->tick == kPartlyTicked) {
      if (q->tick == kPartlyTicked) return;
      q->tick = kPartlyTicked;
      p = q;
      continue;
    }
    bool sawUnticked = false, sawTicked = false, mixed = false;
    // The scan stops at the first sign of a mix. For example, children ticked, then unticked, are
    // mixed at the second one.
    for (const ResultNode* child = q->firstChild; child != nullptr && !mixed;
         child = child->nextSibling) {
      if (!IsEligible(*child)) continue;
      sawUnticked |= child->tick == kUnticked;
      sawTicked |= child->tick == kTicked;
      mixed = child->tick == kPartlyTicked || (sawUnticked && sawTicked);
    }
    if (mixed) {
      if (q->tick == kPartlyTicked) return;
      q->tick = kPartlyTicked;
    } else if (sawUnticked || sawTicked) {
      q->tick = sawTicked ? kTicked : kUnticked;
    } else {
      return;
    }
    p = q;
  }
}

void ClickTreeNode(ResultNode* node, uint8_t state, const TickRules& rules) {
  if (node == nullptr) return;
  // A partly ticked node counts as not unticked, so a toggle ticks it.
  if (state == 0) state = node->tick == kUnticked ? kTicked : kUnticked;
  SetSubtree(node, state);
  UpdateUp(node, rules);
}

void ClickSingleNode(ResultNode* node, const TickRules& rules) {
  if (node == nullptr) return;
  if (rules.clickNodeToggles) {
    node->tick = node->tick == kUnticked ? kTicked : kUnticked;
  }
  ResultNode* q = node->parent;
  if (q == nullptr) return;
  const uint8_t tick = node->tick;
  if (tick == kPartlyTicked) {
    if (q->tick == kPartlyTicked) return;
    q->tick = kPartlyTicked;
  } else {
    // A parent already equal to the node needs no change, and nothing above it is refreshed.
    if (q->tick == tick) return;
    bool allSame = true;
    for (const ResultNode* child = q->firstChild; child != nullptr;
         child = child->nextSibling) {
      if (child->tick != tick) {
        allSame = false;
        break;
      }
    }
    // For example, children ticked, ticked and unticked leave a ticked node's parent partly
    // ticked.
    q->tick = allSame ? tick : uint8_t{kPartlyTicked};
  }
  // From the parent upward, the usual eligible-only rule applies.
  UpdateUp(q, rules);
}

}  // namespace undel
