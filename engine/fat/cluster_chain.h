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
#include <vector>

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

  // A deleted file: the clusters its size needs from its first cluster. Its
  // chain was freed, so the clusters after the first are taken as the file
  // system took them when it wrote the file: the next ones that are free,
  // passing over those the FAT gives to live files and those a walk read as
  // a deleted folder's entries (several runs when it passes over any). One
  // contiguous run where that finds too few clusters or the FAT cannot tell
  // free from used. freeClusters counts the clusters taken that the FAT
  // marks free (the first one may be in use). False when the first cluster,
  // or a contiguous run of the size, lies outside the volume.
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

  // How the chain of the last FollowFileChain or FollowFolderChain ended:
  // at an end-of-chain value (or a file of size 0), broken (a first cluster
  // outside the volume, a free or reserved entry, the bad-cluster mark, a
  // value outside the volume, or for a deleted folder a cluster another
  // walk owns), or at a cluster it had passed.
  enum class ChainEnd { kEndOfChain, kBroken, kLoop };
  ChainEnd lastChainEnd() const { return lastChainEnd_; }

 private:
  // The cluster that follows `cluster` in its chain, or 0 when the FAT value
  // ends the chain or does not name a cluster of the volume.
  uint64_t NextInChain(uint64_t cluster) const;
  Extent* AppendRun(ExtentList& extents, uint64_t start);
  // One run of `count` clusters from `first`.
  void GuessContiguous(uint64_t first, uint64_t count, ExtentList& extents);
  // The runs of `count` clusters from `first` when enough clusters free to
  // take follow it; false (and nothing appended) otherwise.
  bool GuessSkippingUsed(uint64_t first, uint64_t count, ExtentList& extents);
  // True when a deleted file's guess may take `cluster`.
  bool IsTakeable(uint64_t cluster) const;
  // Builds the free-cluster counts per block and judges the FAT, once.
  void IndexFreeClusters();

  // Clusters per block of the free-cluster index.
  static constexpr uint64_t kIndexBlock = 4096;

  const FatGeometry& geometry_;
  ClusterTables& tables_;
  ResultTreeStore& results_;
  uint64_t newlyVisited_ = 0;
  ChainEnd lastChainEnd_ = ChainEnd::kEndOfChain;

  // Built on the first guess (the FAT does not change after it is loaded):
  // the free FAT entries of each block of kIndexBlock clusters, and of all
  // blocks from each one to the end, so a guess passes over blocks full of
  // live files at once and sees at once when too few free clusters follow.
  bool indexed_ = false;
  bool fatTellsFreeClusters_ = false;
  std::vector<uint32_t> freeInBlock_;
  std::vector<uint64_t> freeFromBlock_;
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_CLUSTER_CHAIN_H_
