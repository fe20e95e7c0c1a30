// The extents of a FAT directory entry, by one of three rules: the cluster
// chain of a live file, one guessed run for a deleted file (its chain was
// freed), and the chain of a folder.
//
// A chain is taken as far as it goes: to an end-of-chain value, to a value
// outside the volume, to a free entry, or to a cluster it has already
// passed (a looping chain ends as a broken one). Runs on the scan worker
// only; not safe for concurrent use.
#ifndef UNDELEX_ENGINE_FAT_CLUSTER_CHAIN_H_
#define UNDELEX_ENGINE_FAT_CLUSTER_CHAIN_H_

#include <cstdint>

#include "engine/fat/boot_sector.h"
#include "engine/fat/cluster_tables.h"
#include "engine/fat/directory_entry.h"
#include "engine/tree.h"

namespace undel::fat {

class ClusterChains {
 public:
  ClusterChains(const FatGeometry& geometry, ClusterTables& tables,
                ResultTreeStore& results)
      : geometry_(geometry), tables_(tables), results_(results) {}

  // Marks a cluster as visited; a first visit counts towards
  // TakeNewlyVisited().
  void VisitCluster(uint64_t cluster);
  // Clusters visited for the first time since the last call: the progress
  // the caller reports.
  uint64_t TakeNewlyVisited();

  // A live file: its chain as runs of consecutive clusters; both totals are
  // the chain's length. A file of size 0 gets the extent (0, 0). False when
  // the entry is unusable: a first cluster outside the volume, or a chain
  // that runs outside the volume, into a free entry or round in a loop.
  bool FollowFileChain(const DirectoryEntry& entry, ExtentList& extents);

  // A deleted file: the run of clusters its size needs from its first
  // cluster; freeClusters counts those the FAT still marks free. False when
  // the first cluster or the run lies outside the volume.
  bool GuessDeletedExtent(const DirectoryEntry& entry, ExtentList& extents);

  // A folder (deleted: the entry is deleted or lies in a deleted folder).
  // The runs reach as far as the chain does; a deleted folder's walk does not
  // enter clusters another walk has visited. The extent (2, 0) stands for a
  // first cluster outside the volume. True when the chain ended at an
  // end-of-chain value.
  bool FollowFolderChain(const DirectoryEntry& entry, ExtentList& extents,
                         bool deleted);

  // The number of distinct clusters of the chain from `start` (a valid
  // cluster): up to its end, or up to the first cluster it would pass a
  // second time.
  uint64_t ChainLength(uint64_t start) const;

 private:
  // The cluster that follows `cluster` in its chain, or 0 when the FAT value
  // ends the chain or does not name a cluster of the volume.
  uint64_t NextInChain(uint64_t cluster) const;
  Extent* AppendRun(ExtentList& extents, uint64_t start);

  const FatGeometry& geometry_;
  ClusterTables& tables_;
  ResultTreeStore& results_;
  uint64_t newlyVisited_ = 0;
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_CLUSTER_CHAIN_H_
