// The second pass of a FAT Full or Unformatting Scan: every cluster that the
// FAT marks free and no walk has visited is read and taken as a possible
// cluster of a lost folder. A cluster that begins with the "." and ".."
// entries starts a folder, and its ".." entry names the parent's first
// cluster, which hangs the folder under a folder the tree already holds.
// Folders that cannot be placed become placeholders "Dir<cluster>" under the
// unknown folder; each entry found goes through the strict check of
// leftover entries. This is what finds the folders of a volume after a quick
// format, which empties the root directory and the FAT but leaves the folder
// clusters in place.
//
// A deleted folder's first cluster was marked visited by the entry that named
// it, so the pass over free clusters never reads it. The first pass has
// walked those whose dot entries name the folder and its parent; the pass
// reads the others afterwards, once, when the FAT still marks the cluster
// free and it begins with the dot entries: the files that lay directly in the
// folder, and its deleted subfolders, which are read the same way in turn.
//
// Entries of a cluster that begins with the dot entries belong to a folder
// known to be one: up to the end marker they get the checks of any deleted
// entry, after it those of leftovers. Entries of a cluster that begins no
// folder are strays, most of them slices of file data, and need dates that
// do not lie after the scan as well.
//
// Every loop is bounded by the volume: one read of one cluster per
// candidate, the entries of that cluster, and a pending long name kept to
// the longest a FAT name can be. A cluster that cannot be read fails the
// pass but does not end it, and its stale buffer is never decoded.
//
// Runs on the scan worker only; not safe for concurrent use.
#ifndef UNDELEX_ENGINE_FAT_DEEP_SCAN_H_
#define UNDELEX_ENGINE_FAT_DEEP_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "engine/fat/boot_sector.h"
#include "engine/fat/cluster_tables.h"
#include "engine/fat/entry_to_node.h"
#include "engine/fat/long_name.h"
#include "engine/fat/pass_reporter.h"
#include "engine/fat/sector_source.h"
#include "engine/tree.h"

namespace undel::fat {

// What the first two entries of a cluster say about it.
struct FolderStart {
  // The cluster begins with "." and ".." entries whose clusters lie on the
  // volume's scale (below dataClusters + 2).
  bool starts = false;
  // The first cluster written in entry 0, whatever kind of entry it is.
  uint64_t index = 0;
  // The first cluster of entry 1 (the ".." entry): the parent folder's.
  uint64_t parent = 0;
};

FolderStart IsFolderStart(std::span<const std::byte> cluster,
                          const FatGeometry& geometry);

// The most long-name pieces a FAT name can take (255 units, 13 a piece).
inline constexpr size_t kLongestNamePieces = 20;

class DeepScan {
 public:
  // `nodes` must be the rules the first pass (DirectoryWalk) ran with over
  // the same tables and tree.
  DeepScan(const FatGeometry& geometry, ClusterTables& tables,
           ResultTreeStore& results, SectorSource& source,
           PassReporter& reporter, EntryToNode& nodes);
  DeepScan(const DeepScan&) = delete;
  DeepScan& operator=(const DeepScan&) = delete;

  // The pass over the free, unvisited clusters, then over the first
  // clusters of the deleted folders. False when a stop arrived or a cluster
  // could not be read; everything found stays in the tree.
  bool DeepScanFreeClusters();

  // A deleted folder "Dir<cluster>" under the unknown folder that stands for
  // a cluster of a folder whose own entry is not known (yet): not genuine,
  // blank short name, the folder attribute, the current time, `cluster` as
  // its first cluster and one extent (cluster, 0).
  ResultNode* MakePlaceholderFolder(uint32_t cluster);

 private:
  // The folder node that takes the entries of `cluster`; sets `made` when
  // a placeholder was made for it. Null when the cluster's placeholder is
  // to be made only once an entry needs it.
  ResultNode* ChooseFolder(uint32_t cluster, const FolderStart& start,
                           bool& made);
  // Moves a new placeholder under the listed folder its ".." entry names.
  void HangUnderParent(ResultNode* folder, uint64_t parent);
  // Runs the entries of the cluster in the buffer into `folder` (null: a
  // placeholder for `cluster`, made at the first plausible entry, which
  // sets `made`); `beginsFolder` when the cluster begins with the dot
  // entries. False on a stop.
  bool AddClusterEntries(ResultNode* folder, uint32_t cluster,
                         bool beginsFolder, bool& made);
  // Reads cluster `cluster` into the buffer; false when it cannot be read.
  bool ReadCluster(uint64_t cluster);
  // Reads the first cluster of every deleted folder the tree holds, and of
  // every deleted subfolder found there, and runs the entries of those that
  // begin with the dot entries into their folders. False on a stop or a
  // failed read.
  bool ReadDeletedFolders();
  // The first cluster of `folder` when it is still to be read: on the
  // volume, free in the FAT and not read as a folder's cluster before (by
  // this pass or by the first).
  std::optional<uint64_t> UnreadFreeCluster(const ResultNode* folder) const;
  void TakePlaceholderTime();
  static bool IsListedFolder(const ResultNode* node) {
    return node != nullptr && node->isListed && node->isDirectory;
  }

  const FatGeometry& geometry_;
  ClusterTables& tables_;
  ResultTreeStore& results_;
  SectorSource& source_;
  PassReporter& reporter_;
  EntryToNode& nodes_;
  LongNameCollector pendingName_;  // carries on from cluster to cluster
  std::vector<std::byte> buffer_;  // the cluster being looked at
  // Clusters read as a folder's first cluster: no folder is read twice, so
  // a folder that names itself or an ancestor ends.
  std::unordered_set<uint64_t> foldersRead_;
  uint16_t placeholderDate_ = 0;  // the time of the pass, FAT words
  uint16_t placeholderTime_ = 0;
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_DEEP_SCAN_H_
