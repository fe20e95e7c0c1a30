// The Quick Scan of an exFAT volume: the walk of the root directory and,
// depth first with an explicit stack, of every folder below it, turning each
// directory entry set, live or deleted, into a node of the result tree.
//
// A deleted folder's entries stay where they were: it is walked when its
// clusters (its one run, the chain the FAT still holds, or the guess) are
// free and no other folder was walked from the same first cluster. Every
// folder is walked at most once, so a directory naming itself or an
// ancestor ends. A set whose checksum fails is listed only when its stream
// extension and name are plausible.
//
// Runs on the scan worker only; not safe for concurrent use.
#ifndef UNDELEX_ENGINE_EXFAT_DIRECTORY_WALK_H_
#define UNDELEX_ENGINE_EXFAT_DIRECTORY_WALK_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/exfat/cluster_map.h"
#include "engine/exfat/entry_set.h"
#include "engine/fat/pass_reporter.h"
#include "engine/tree.h"

namespace undel::exfat {

// The name of the folder that collects entries whose folder is unknown.
inline constexpr std::u16string_view kUnknownFolderName = u"$Unknow Folder";
// The largest directory the format allows.
inline constexpr uint64_t kMaxDirectoryBytes = uint64_t{256} << 20;

class DirectoryWalk {
 public:
  DirectoryWalk(const ExfatGeometry& geometry, ClusterMap& clusters,
                ResultTreeStore& results, fat::SectorSource& source,
                fat::PassReporter& reporter);
  DirectoryWalk(const DirectoryWalk&) = delete;
  DirectoryWalk& operator=(const DirectoryWalk&) = delete;

  // Makes the root node (named `rootName`) and the unknown folder, then
  // walks the root directory and every folder below it. False when the
  // root cannot be read or a stop arrives.
  bool Walk(std::u16string_view rootName);

  // Adds the entry sets of one stretch of directory bytes below `parent`;
  // folders found go to the walk's stack when `descend`. Returns the number
  // of sets listed.
  uint64_t AddEntrySets(std::span<const std::byte> directory,
                        ResultNode* parent, bool descend);

  // Walks the folders put on the stack. False on a stop.
  bool WalkPendingFolders();

  // A node for `set` below `parent` (the unknown folder when null); null
  // when the set is dropped. `trusted`: found in a folder being walked,
  // not by a sweep of free clusters.
  ResultNode* AddSet(const EntrySet& set, ResultNode* parent, bool trusted);

  // Gives a placeholder folder of the sweep the name and times of `set`,
  // the entry that names its cluster, and moves it below `parent`.
  void AdoptPlaceholder(ResultNode* placeholder, const EntrySet& set,
                        ResultNode* parent);

  // The clusters of a folder's data: its run or chain when live, its run,
  // chain or guess when deleted.
  ClusterRuns FolderClusters(const ExfatEntry& entry, bool deleted);

  ResultNode* rootNode() const { return rootNode_; }
  ResultNode* unknownFolder() const { return unknownFolder_; }
  // The folder node whose data begins at `cluster`, or null.
  ResultNode* FolderAt(uint64_t cluster) const;
  // Whether the walk read `cluster` as a deleted folder's data: a sweep of
  // the free clusters need not read it again.
  bool WalkedFreeCluster(uint64_t cluster) const {
    return walkedFreeClusters_.contains(cluster);
  }
  // Reads the clusters of `runs` (at most kMaxDirectoryBytes); false when a
  // read fails.
  bool ReadRuns(const ClusterRuns& runs, std::vector<std::byte>& out);

 private:
  bool IsPlausible(const EntrySet& set) const;
  // Tells the reporter when the chain of a live item was broken or looped.
  void NoteChainDamage(const ClusterRuns& runs);
  ExfatEntry* NewEntry(const EntrySet& set);

  const ExfatGeometry& geometry_;
  ClusterMap& clusters_;
  ResultTreeStore& results_;
  fat::SectorSource& source_;
  fat::PassReporter& reporter_;

  ResultNode* rootNode_ = nullptr;
  ResultNode* unknownFolder_ = nullptr;
  std::vector<ResultNode*> pending_;  // folders still to walk
  std::unordered_map<uint64_t, ResultNode*> folderByCluster_;
  std::unordered_set<uint64_t> walkedFreeClusters_;
  std::vector<std::byte> buffer_;
};

}  // namespace undel::exfat

#endif  // UNDELEX_ENGINE_EXFAT_DIRECTORY_WALK_H_
