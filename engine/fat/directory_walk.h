// The first pass of every FAT scan: the walk of the root directory and,
// depth first, of every live folder, handing each directory entry to the
// rules that turn it into a node of the result tree (entry_to_node).
// Deleted files and folders are found where FAT leaves them, as entries
// whose first byte is 0xE5.
//
// Up to the end marker of a stretch of directory data (the fixed root
// directory, a 64 KiB piece of the FAT32 root, or one extent of a folder)
// entries are trusted; after it they are leftovers that must pass a strict
// plausibility check. Live folders are walked through their chains. A
// deleted folder's chain was freed, so only its first cluster is walked, and
// only when the rules found that cluster still the folder's. Every loop of
// the walk ends on malformed data: chains are measured before they are
// followed, a folder whose first cluster is already a listed folder is not
// added again, a deleted folder's cluster is walked once, and nested
// folders are walked with an explicit stack, not recursion.
//
// Runs on the scan worker only; not safe for concurrent use.
#ifndef UNDELEX_ENGINE_FAT_DIRECTORY_WALK_H_
#define UNDELEX_ENGINE_FAT_DIRECTORY_WALK_H_

#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/fat/boot_sector.h"
#include "engine/fat/cluster_chain.h"
#include "engine/fat/cluster_tables.h"
#include "engine/fat/directory_entry.h"
#include "engine/fat/entry_to_node.h"
#include "engine/fat/long_name.h"
#include "engine/fat/pass_reporter.h"
#include "engine/fat/sector_source.h"
#include "engine/tree.h"

namespace undel::fat {

class DirectoryWalk {
 public:
  // `tables` must have been filled by LoadFat for `geometry`.
  DirectoryWalk(const FatGeometry& geometry, ClusterTables& tables,
                ResultTreeStore& results, SectorSource& source,
                PassReporter& reporter);
  DirectoryWalk(const DirectoryWalk&) = delete;
  DirectoryWalk& operator=(const DirectoryWalk&) = delete;

  // Makes the root node (named `rootName`) and the unknown folder, and walks
  // the root directory. False when a read fails or a stop arrives.
  bool WalkRootDirectory(std::u16string_view rootName);
  // Walks every folder directly below the root. False only on a stop.
  bool WalkRootFolders();
  // Walks one folder and, depth first, its live subfolders. False when its
  // first cluster does not begin with the dot entries, when a read fails or
  // when a stop arrives.
  bool WalkFolder(ResultNode* folder);

  // The rules the walk turns entries into nodes by; the deep pass goes on
  // with them.
  EntryToNode& nodes() { return nodes_; }
  ResultNode* rootNode() const { return nodes_.rootNode(); }
  ResultNode* unknownFolder() const { return nodes_.unknownFolder(); }

 private:
  // What one stretch of directory data shares between its entries.
  struct WalkState {
    LongNameCollector pendingName;
    bool endSeen = false;
  };
  // Where the entry loop stopped.
  enum class LoopEnd { kDone, kStopped, kDescend };
  struct LoopResult {
    LoopEnd end = LoopEnd::kDone;
    size_t nextEntry = 0;
    ResultNode* folder = nullptr;  // kDescend: the live folder to walk now
  };
  // A folder on the walk's stack.
  struct FolderFrame {
    ResultNode* folder = nullptr;
    const ExtentItem* extent = nullptr;  // the extent being walked
    uint64_t clusterIndex = 0;           // within that extent
    size_t nextEntry = 0;                // within that cluster
    bool started = false;                // the first extent was taken
    bool atCluster = false;  // extent/clusterIndex name the cluster to walk
    bool loaded = false;     // the cluster buffer holds that cluster
    bool firstRead = false;  // the folder's first cluster was read
    // A deleted folder: the one cluster to walk (its chain was freed).
    uint64_t deletedCluster = 0;
    WalkState state;
  };

  // Runs the entry loop over the entries of `stretch` from `firstEntry` on.
  // With `descend`, returns at each folder to walk that AddEntry made.
  LoopResult RunEntryLoop(std::span<const std::byte> stretch, size_t firstEntry,
                          ResultNode* parent, WalkState& state, bool descend);
  // Moves a frame to its next cluster; false when its extents are done.
  bool AdvanceToNextCluster(FolderFrame& frame);
  // Reads the frame's cluster into the cluster buffer.
  bool ReadFrameCluster(const FolderFrame& frame);
  bool WalkFixedRoot();
  bool WalkFat32Root();
  // Adds a frame for `folder` to the walk's stack; false when the folder is
  // a deleted one nested too deep to be walked.
  bool PushFolder(std::vector<FolderFrame>& stack, ResultNode* folder);

  const FatGeometry& geometry_;
  ClusterTables& tables_;
  ResultTreeStore& results_;
  SectorSource& source_;
  PassReporter& reporter_;
  EntryToNode nodes_;

  std::vector<std::byte> buffer_;  // directory data being walked
  // Deleted folders whose first cluster the rules found still theirs, to
  // be walked, with that cluster.
  std::unordered_map<const ResultNode*, uint64_t> deletedFoldersToWalk_;
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_DIRECTORY_WALK_H_
