// The runs of free clusters in the volume bitmap, for the deep scans.
#ifndef UNDELEX_ENGINE_NTFS_FREE_RUNS_H_
#define UNDELEX_ENGINE_NTFS_FREE_RUNS_H_

#include <cstdint>
#include <optional>
#include <span>

namespace undel::ntfs {

// Clusters [start, end) of the volume.
struct ClusterRun {
  uint64_t start = 0;
  uint64_t end = 0;
};

// Walks the maximal runs of clear bits (free clusters) of a bitmap (bit c
// of byte c / 8, least significant first, set = cluster c in use), in
// ascending order, over clusters 0 … `clusterCount` − 1. A run ends at the
// first set bit or at `clusterCount`; clusters the bitmap has no bit for
// count as in use, so a bitmap shorter than the volume never makes up free
// space. Not safe for concurrent use.
class FreeRunWalker {
 public:
  FreeRunWalker(std::span<const uint8_t> bitmap, uint64_t clusterCount);

  // The next run, or nullopt when there is none.
  std::optional<ClusterRun> Next();

 private:
  bool IsFree(uint64_t cluster) const;
  // The first cluster from `from` on whose bit is `wantFree`, or limit_.
  uint64_t Seek(uint64_t from, bool wantFree) const;

  std::span<const uint8_t> bitmap_;
  uint64_t limit_;  // clusters with a bit, at most clusterCount
  uint64_t next_ = 0;
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_FREE_RUNS_H_
