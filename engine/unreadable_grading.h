// After a scan through a rescue map: the clusters of a found entry that the
// rescue never copied hold no data of the entry, so they stop counting as
// free, and the entry's grade (free clusters of total clusters) falls.
// Shared by both scanners; each says where its clusters lie.
#ifndef UNDELEX_ENGINE_UNREADABLE_GRADING_H_
#define UNDELEX_ENGINE_UNREADABLE_GRADING_H_

#include <cstdint>

#include "engine/tree.h"
#include "engine/volume_reader.h"

namespace undel {

// Where the clusters of a volume lie: cluster `firstCluster` starts at
// byte `firstClusterByte` of the volume, each further one `clusterBytes`
// later (NTFS: clusters from 0 at byte 0; FAT: cluster 2 at the data
// area's first byte).
struct ClusterLayout {
  uint64_t clusterBytes = 0;
  uint64_t firstCluster = 0;
  uint64_t firstClusterByte = 0;
};

// Lowers each entry's freeClusters by the clusters of its runs that touch
// an unfinished range of the volume's rescue map (never below 0), and notes
// how many it took off (ResultTreeStore::UnreadClusters). Holes and
// data kept in a file record have no clusters and are left alone; an entry
// that several nodes share is lowered once. Nothing happens when the volume
// reads without a map. Run by the scan worker once the passes ended.
void LowerGradesForUnreadable(ResultTreeStore& results,
                              const VolumeReader& volume,
                              const ClusterLayout& layout);

}  // namespace undel

#endif  // UNDELEX_ENGINE_UNREADABLE_GRADING_H_
