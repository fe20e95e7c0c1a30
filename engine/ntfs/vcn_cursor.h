// Walks a file's extents in order of its virtual clusters, a given number
// of clusters at a time: what a compressed file's saver needs to take one
// compression unit after another.
#ifndef UNDELEX_ENGINE_NTFS_VCN_CURSOR_H_
#define UNDELEX_ENGINE_NTFS_VCN_CURSOR_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interfaces/records.h"

namespace undel::ntfs {

class VcnCursor {
 public:
  explicit VcnCursor(const ExtentList& list);

  // The pieces of the next `clusters` virtual clusters, in order: runs of
  // clusters and holes (kSparseStartCluster), a part of an extent where a
  // unit begins or ends inside it. Past the last extent the clusters are a
  // hole.
  std::vector<Extent> Take(uint64_t clusters);

 private:
  std::vector<Extent> extents_;
  size_t index_ = 0;
  uint64_t usedOfCurrent_ = 0;  // clusters of extents_[index_] taken
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_VCN_CURSOR_H_
