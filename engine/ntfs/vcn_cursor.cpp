/*
 * Copies a file's extents once, then hands out consecutive virtual clusters from them, splitting
 * an extent where a request ends inside it and keeping the position between calls.
 */
#include "engine/ntfs/vcn_cursor.h"

#include <algorithm>

namespace undel::ntfs {

VcnCursor::VcnCursor(const ExtentList& list) {
  for (const ExtentItem* item = list.firstExtent; item != nullptr;
       item = item->next) {
    if (item->extent != nullptr) extents_.push_back(*item->extent);
  }
}

std::vector<Extent> VcnCursor::Take(uint64_t clusters) {
  std::vector<Extent> pieces;
  while (clusters > 0) {
    if (index_ >= extents_.size()) {
      // Example: asking for 16 clusters when 10 remain in the last extent yields those 10, then a
      // 6-cluster hole.
      pieces.push_back(Extent{kSparseStartCluster, clusters});
      break;
    }
    const Extent extent = extents_[index_];
    const uint64_t count =
        std::min(clusters, extent.clusterCount - usedOfCurrent_);
    // An extent of zero clusters yields no piece but still moves the index on.
    if (count > 0) {
      // A run's part starts further in; a hole's part is still a hole.
      const uint64_t start = ExtentIsClusterRun(&extent)
                                 ? extent.startCluster + usedOfCurrent_
                                 : extent.startCluster;
      pieces.push_back(Extent{start, count});
    }
    clusters -= count;
    usedOfCurrent_ += count;
    if (usedOfCurrent_ >= extent.clusterCount) {
      ++index_;
      usedOfCurrent_ = 0;
    }
  }
  return pieces;
}

}  // namespace undel::ntfs
