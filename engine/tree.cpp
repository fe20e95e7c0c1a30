/*
 * Builds and edits a scanner's result tree. Nodes come from nodeArena_, while entries, names and
 * extents come from arena_. Every node also sits on a doubly linked creation chain (firstCreated
 * to lastCreated), independent of the parent and sibling links, which First() and nextCreated
 * walk. Attach and Detach maintain child lists, childCount and holdsDeleted flags, and RemoveNode
 * unlinks a node from both structures. Clear drops every record but keeps the entry kind. The free
 * functions dispatch on the entry kind to reach the extents and names of an untyped entry.
 */
#include "engine/tree.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace undel {
namespace {

// True when a node counts towards its parent's holdsDeleted when it is
// attached.
bool BringsDeleted(const ResultNode& node) {
  // A deleted folder counts only through holdsDeleted, and a deleted file counts by itself. An
  // unlisted node never counts.
  return node.isListed &&
         (node.holdsDeleted || (node.isDeleted && !node.isDirectory));
}

}  // namespace

ResultTreeStore::ResultTreeStore(int32_t entryKind) {
  tree_.entryKind = entryKind;
}

ResultNode* ResultTreeStore::NewNode() {
  ResultNode* node = nodeArena_.New<ResultNode>();
  node->tick = kUnticked;
  // The node goes at the tail of the creation chain. The first node of an empty tree also becomes
  // firstRoot, but lastRoot stays null until a top-level Attach.
  node->prevCreated = tree_.lastCreated;
  if (tree_.lastCreated != nullptr) {
    tree_.lastCreated->nextCreated = node;
  } else {
    tree_.firstCreated = node;
    tree_.firstRoot = node;
  }
  tree_.lastCreated = node;
  ++tree_.nodeCount;
  return node;
}

NtfsEntry* ResultTreeStore::NewNtfsEntry() {
  NtfsEntry* entry = arena_.New<NtfsEntry>();
  entry->isGenuine = 1;
  entry->isResident = 1;
  entry->initializedSize = UINT64_MAX;  // not known until $DATA is read
  return entry;
}

FatEntry* ResultTreeStore::NewFatEntry() {
  FatEntry* entry = arena_.New<FatEntry>();
  entry->isGenuine = 1;
  return entry;
}

OwnedText ResultTreeStore::NewText(std::u16string_view text) {
  return undel::NewText(arena_, text);
}

OwnedText NewText(Arena& arena, std::u16string_view text) {
  // Lengths are stored in 32 bits, so a text of UINT32_MAX units or more is refused as an
  // allocation failure. The array is one unit longer than the text, and only the text's units are
  // copied into it.
  if (text.size() >= UINT32_MAX) throw std::bad_alloc();
  char16_t* units = arena.NewArray<char16_t>(text.size() + 1);
  std::copy(text.begin(), text.end(), units);
  return OwnedText{units, static_cast<uint32_t>(text.size())};
}

Extent* ResultTreeStore::AppendExtent(ExtentList& list) {
  return undel::AppendExtent(arena_, list);
}

Extent* AppendExtent(Arena& arena, ExtentList& list) {
  ExtentItem* item = arena.New<ExtentItem>();
  item->extent = arena.New<Extent>();
  // Ordinals start at 1 and follow list order: the first extent gets 1, the third gets 3.
  item->ordinal = list.extentCount + 1;
  item->prev = list.lastExtent;
  if (list.lastExtent != nullptr) {
    list.lastExtent->next = item;
  } else {
    list.firstExtent = item;
  }
  list.lastExtent = item;
  ++list.extentCount;
  // lastAdded points at the Extent itself, not at its list item.
  list.lastAdded = item->extent;
  return item->extent;
}

void ResultTreeStore::Attach(ResultNode* node, ResultNode* parent) {
  if (parent == nullptr) {
    // The first node made is firstRoot already; attaching it again must not
    // link it after itself.
    if (tree_.firstRoot == nullptr || tree_.firstRoot == node) {
      tree_.firstRoot = node;
      tree_.lastRoot = node;
    } else {
      // lastRoot is still null when firstRoot was set only by NewNode. For example, after NewNode
      // A, NewNode B and Attach(B, null), B is linked after A and becomes lastRoot.
      ResultNode* last =
          tree_.lastRoot != nullptr ? tree_.lastRoot : tree_.firstRoot;
      last->nextSibling = node;
      node->prevSibling = last;
      tree_.lastRoot = node;
    }
    node->parent = nullptr;
    node->nextSibling = nullptr;
    return;
  }
  // hasChildren decides whether to append after lastChild or to start the child list.
  if (parent->hasChildren) {
    parent->lastChild->nextSibling = node;
    node->prevSibling = parent->lastChild;
  } else {
    parent->hasChildren = 1;
    parent->firstChild = node;
    node->prevSibling = nullptr;
  }
  parent->lastChild = node;
  node->nextSibling = nullptr;
  node->parent = parent;
  // childCount counts every child, eligible or not.
  ++parent->childCount;
  // The walk up stops at the first ancestor already flagged: everything
  // above it is flagged too.
  if (BringsDeleted(*node)) {
    for (ResultNode* up = parent; up != nullptr && !up->holdsDeleted;
         up = up->parent) {
      up->holdsDeleted = 1;
    }
  }
}

void ResultTreeStore::Detach(ResultNode* node) {
  ResultNode* parent = node->parent;
  // A top-level node keeps its prevSibling, and firstRoot and lastRoot are left as they are;
  // RemoveNode relies on that prevSibling.
  if (parent == nullptr) {
    node->nextSibling = nullptr;
    return;
  }
  if (node->prevSibling != nullptr) {
    node->prevSibling->nextSibling = node->nextSibling;
  } else {
    parent->firstChild = node->nextSibling;
  }
  if (node->nextSibling != nullptr) {
    node->nextSibling->prevSibling = node->prevSibling;
  } else {
    parent->lastChild = node->prevSibling;
  }
  if (parent->firstChild == nullptr) parent->hasChildren = 0;
  --parent->childCount;

  // The flag is recomputed from the remaining children, where any listed child that is deleted
  // (file or folder) or holds deleted files keeps it. Only this parent is updated.
  bool stillHoldsDeleted = false;
  for (const ResultNode* child = parent->firstChild; child != nullptr;
       child = child->nextSibling) {
    if (child->isListed && (child->holdsDeleted || child->isDeleted)) {
      stillHoldsDeleted = true;
      break;
    }
  }
  if (!stillHoldsDeleted) parent->holdsDeleted = 0;

  node->parent = nullptr;
  node->nextSibling = nullptr;
  node->prevSibling = nullptr;
}

void ResultTreeStore::Move(ResultNode* node, ResultNode* parent) {
  // A null parent makes the node a further top-level node.
  if (node == nullptr || node == parent) return;
  Detach(node);
  Attach(node, parent);
}

void ResultTreeStore::RemoveNode(ResultNode* node) {
  // This is read before Detach, which clears nextSibling. For a child node the value stays null,
  // because it cannot be firstRoot.
  ResultNode* const nextRoot =
      node->parent == nullptr ? node->nextSibling : nullptr;
  Detach(node);
  if (node->prevCreated != nullptr) {
    node->prevCreated->nextCreated = node->nextCreated;
  } else {
    tree_.firstCreated = node->nextCreated;
  }
  if (node->nextCreated != nullptr) {
    node->nextCreated->prevCreated = node->prevCreated;
  } else {
    tree_.lastCreated = node->prevCreated;
  }
  if (tree_.firstRoot == node) tree_.firstRoot = nextRoot;
  // For a top-level node Detach left prevSibling set, so lastRoot steps back to the previous root.
  if (tree_.lastRoot == node) tree_.lastRoot = node->prevSibling;
  // The node's memory and its entry stay in the arenas until Clear.
  node->entry = nullptr;
  --tree_.nodeCount;
}

bool ResultTreeStore::ClustersReused(const ResultNode& file) const {
  if (!file.isDeleted || file.entry == nullptr) return false;
  const ExtentList& extents = ExtentsOf(file.entry, tree_.entryKind);
  // Clusters a rescue map marks unread were taken off the free count by the
  // scan; added back, the count says what the volume marks free.
  const uint64_t free = extents.freeClusters + UnreadClusters(file.entry);
  // For example, with 10 total clusters, 7 free and 3 noted unread, 10 is not below 10, so the
  // clusters are not reused. With 6 free, 6 + 3 = 9 is below 10, so they are reused.
  return free < extents.totalClusters;
}

void ResultTreeStore::Clear() {
  // The kind survives the reset, so a rescan makes records of the same kind.
  const int32_t kind = tree_.entryKind;
  // One block stays for the next tree: a caller that scans again (or a
  // fuzz target, thousands of times a second) does not take it anew.
  arena_.Reset();
  nodeArena_.Reset();
  tree_ = ResultTree{};
  tree_.entryKind = kind;
  // Unread counts are keyed by entry pointers that went with the arena, so they are dropped too.
  unreadClusters_.clear();
}

const ExtentList& ExtentsOf(const void* entry, int32_t entryKind) {
  // Any kind other than NTFS or exFAT is read as a FatEntry.
  if (entryKind == kNtfsEntryKind) {
    return static_cast<const NtfsEntry*>(entry)->extents;
  }
  if (entryKind == kExfatEntryKind) {
    return static_cast<const ExfatEntry*>(entry)->extents;
  }
  return static_cast<const FatEntry*>(entry)->extents;
}

void ClearExtentList(ExtentList& list) { std::memset(&list, 0, sizeof(list)); }

std::u16string_view DisplayName(const void* entry, int32_t entryKind) {
  static constexpr std::u16string_view kUnknownFolder = u"$Unknow Folder";
  if (entry == nullptr) return kUnknownFolder;
  OwnedText longName{}, shortName{};
  if (entryKind == kNtfsEntryKind) {
    const auto* ntfs = static_cast<const NtfsEntry*>(entry);
    longName = ntfs->longName;
    shortName = ntfs->shortName;
  } else if (entryKind == kExfatEntryKind) {
    longName = static_cast<const ExfatEntry*>(entry)->name;
  } else {
    const auto* fat = static_cast<const FatEntry*>(entry);
    longName = fat->longName;
    shortName = fat->shortName;
  }
  // exFAT has no short name, so its shortName stays empty and only the long name or the
  // placeholder can come back.
  if (longName.length != 0) return View(longName);
  if (shortName.length != 0) return View(shortName);
  return kUnknownFolder;
}

}  // namespace undel
