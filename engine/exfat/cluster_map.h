// Where an exFAT file's data lies: its FAT chain, its one run (NoFatChain),
// or for a deleted file a guess. The FAT is read on demand, a window at a
// time, so a volume's table never has to fit in memory at once.
//
// Every chain ends: it is followed for at most as many clusters as the data
// needs, and a cluster met twice, a link outside the heap, a bad-cluster
// mark or an unreadable FAT sector ends it as broken.
#ifndef UNDELEX_ENGINE_EXFAT_CLUSTER_MAP_H_
#define UNDELEX_ENGINE_EXFAT_CLUSTER_MAP_H_

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/exfat/allocation_bitmap.h"
#include "engine/exfat/boot_region.h"
#include "engine/fat/sector_source.h"

namespace undel::exfat {

// A run of clusters.
struct ClusterRun {
  uint64_t first = 0;
  uint64_t count = 0;
};

struct ClusterRuns {
  std::vector<ClusterRun> runs;
  uint64_t clusters = 0;  // sum of the counts
  bool broken = false;    // fewer clusters than needed could be placed
  bool looped = false;    // broken where the chain came back on itself
  bool guessed = false;   // placed by a guess, not by the volume's records
};

class ClusterMap {
 public:
  ClusterMap(const ExfatGeometry& geometry, fat::SectorSource& source,
             const AllocationBitmap& bitmap);

  // The FAT entry of `cluster`; nullopt when its sector cannot be read.
  std::optional<uint32_t> Next(uint64_t cluster);

  // The chain from `first`, at most `wanted` clusters (0: to its end, at
  // most the heap's cluster count).
  ClusterRuns FollowChain(uint64_t first, uint64_t wanted);
  // `wanted` clusters from `first` on, cut at the end of the heap.
  ClusterRuns ContiguousRun(uint64_t first, uint64_t wanted) const;
  // A deleted file's clusters: the chain the FAT still holds when it is
  // whole (exactly `wanted` clusters, all free, ending with the end mark);
  // else `first` and the next clusters the bitmap marks free, skipping
  // those in use, as far as the heap goes.
  ClusterRuns DeletedChain(uint64_t first, uint64_t wanted);
  // Clusters of `runs` that the bitmap marks free.
  uint64_t FreeClusters(const ClusterRuns& runs) const;

 private:
  const ExfatGeometry& geometry_;
  fat::SectorSource& source_;
  const AllocationBitmap& bitmap_;
  std::vector<std::byte> window_;
  uint64_t windowFirstEntry_ = UINT64_MAX;
};

// Appends `cluster` to `runs`, extending the last run when it follows it.
void AppendCluster(ClusterRuns& runs, uint64_t cluster);

// Reads the clusters of `runs` into `out`, at most `maxBytes`; false when a
// read fails or a run lies past the source's end.
bool ReadClusterRuns(const ExfatGeometry& geometry, fat::SectorSource& source,
                     const ClusterRuns& runs, uint64_t maxBytes,
                     std::vector<std::byte>& out);

// Fills `bitmap` from the volume's allocation bitmap (the one of the active
// FAT, found among the root directory's entries); false when none can be
// read whole.
bool ReadAllocationBitmap(const ExfatGeometry& geometry,
                          fat::SectorSource& source, ClusterMap& clusters,
                          AllocationBitmap& bitmap);

}  // namespace undel::exfat

#endif  // UNDELEX_ENGINE_EXFAT_CLUSTER_MAP_H_
