// The result tree of one scanner: its records, their arena, and the
// operations the scanners build it with.
//
// The scan worker alone writes the tree while it runs; callers read it only
// after the scan ended and before the next clear. Not safe for concurrent
// use.
#ifndef UNDELEX_ENGINE_TREE_H_
#define UNDELEX_ENGINE_TREE_H_

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "engine/arena.h"
#include "interfaces/records.h"

namespace undel {

// The entry record of a tree's kind: NtfsEntry for kNtfsEntryKind, FatEntry
// for kFatEntryKind, ExfatEntry for kExfatEntryKind. The NTFS scanner's kind
// is fixed; the FAT scanner's follows the file system it finds (FAT or
// exFAT), set by its worker before it makes any record.
class ResultTreeStore {
 public:
  explicit ResultTreeStore(int32_t entryKind);
  ResultTreeStore(const ResultTreeStore&) = delete;
  ResultTreeStore& operator=(const ResultTreeStore&) = delete;

  ResultTree& tree() { return tree_; }
  const ResultTree& tree() const { return tree_; }
  int32_t entryKind() const { return tree_.entryKind; }
  bool isNtfs() const { return tree_.entryKind == kNtfsEntryKind; }
  // Sets the kind of the records to come; only on an empty tree.
  void SetEntryKind(int32_t entryKind) { tree_.entryKind = entryKind; }

  // A new node (every field 0, tick kUnticked) appended to the creation
  // chain; the first node of an empty tree also becomes firstRoot.
  ResultNode* NewNode();
  // isGenuine = 1, isResident = 1, initializedSize = UINT64_MAX (not known)
  NtfsEntry* NewNtfsEntry();
  FatEntry* NewFatEntry();  // isGenuine = 1

  // A copy of `text` owned by the tree.
  OwnedText NewText(std::u16string_view text);

  // Appends a zeroed extent to `list` and makes it `lastAdded`.
  Extent* AppendExtent(ExtentList& list);

  // Makes `node` the last child of `parent`, or a further top-level node when
  // `parent` is null, and flags the ancestors that now hold deleted files.
  void Attach(ResultNode* node, ResultNode* parent);
  // Takes `node` out of its parent's children and recomputes the parent's
  // holdsDeleted. A node without a parent only loses its nextSibling.
  void Detach(ResultNode* node);
  // Detach, then Attach; nothing happens when node is null or is `parent`.
  void Move(ResultNode* node, ResultNode* parent);
  // Detaches a childless node and takes it out of the tree and the creation
  // chain. Its memory returns to the arena at the next Clear.
  void RemoveNode(ResultNode* node);
  // First node of the creation chain.
  ResultNode* First() const { return tree_.firstCreated; }
  // Frees every record and zeroes the tree except its entryKind.
  void Clear();

  // The clusters LowerGradesForUnreadable took off an entry's freeClusters
  // because a rescue map marks them unread (0 for every other entry): they
  // tell nothing of whether the clusters were reused.
  void NoteUnreadClusters(const void* entry, uint64_t clusters) {
    unreadClusters_[entry] = clusters;
  }
  uint64_t UnreadClusters(const void* entry) const {
    const auto found = unreadClusters_.find(entry);
    return found == unreadClusters_.end() ? 0 : found->second;
  }

  // Whether some clusters of a deleted file now belong to something written
  // since (the volume no longer marks them free): what is read there is
  // probably not the file's data. A live file's clusters are its own. The
  // one rule behind a recovery's "reused" outcome and the preview's warning.
  bool ClustersReused(const ResultNode& file) const;

  size_t bytesReserved() const {
    return arena_.bytesReserved() + nodeArena_.bytesReserved();
  }
  // The arena the tree's entries, names and extents come from.
  Arena& arena() { return arena_; }

 private:
  ResultTree tree_{};
  Arena arena_;
  // Nodes have an arena of their own: packed side by side in the order they
  // were made, a walk of the tree (every caller's first step) reads them from
  // consecutive cache lines instead of one line between each node's entry,
  // name and extents.
  Arena nodeArena_;
  std::unordered_map<const void*, uint64_t> unreadClusters_;
};

// The extent list of an entry of `entryKind` (FatEntry and ExfatEntry begin
// alike).
const ExtentList& ExtentsOf(const void* entry, int32_t entryKind);

// A copy of `text` taken from `arena`.
OwnedText NewText(Arena& arena, std::u16string_view text);

// Appends a zeroed extent taken from `arena` to `list` and makes it
// `lastAdded`.
Extent* AppendExtent(Arena& arena, ExtentList& list);

// Zeroes an extent list (its items stay in the arena until the tree's
// Clear).
void ClearExtentList(ExtentList& list);

// A text of a record as a view.
inline std::u16string_view View(const OwnedText& text) {
  return text.units == nullptr ? std::u16string_view()
                               : std::u16string_view(text.units, text.length);
}

// The name shown for an entry: the long name, else the short name, else
// "$Unknow Folder".
std::u16string_view DisplayName(const void* entry, int32_t entryKind);

}  // namespace undel

#endif  // UNDELEX_ENGINE_TREE_H_
