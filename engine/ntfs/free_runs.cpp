#include "engine/ntfs/free_runs.h"

#include <algorithm>

namespace undel::ntfs {

FreeRunWalker::FreeRunWalker(std::span<const uint8_t> bitmap,
                             uint64_t clusterCount)
    : bitmap_(bitmap),
      limit_(std::min<uint64_t>(clusterCount, uint64_t{bitmap.size()} * 8)) {}

bool FreeRunWalker::IsFree(uint64_t cluster) const {
  return (bitmap_[cluster / 8] & (1u << (cluster % 8))) == 0;
}

uint64_t FreeRunWalker::Seek(uint64_t from, bool wantFree) const {
  // Whole bytes that hold no cluster of the wanted kind are stepped over
  // at once: a large volume is mostly long stretches of one kind.
  const uint8_t skippable = wantFree ? 0xFF : 0x00;
  uint64_t cluster = from;
  while (cluster < limit_) {
    if (cluster % 8 == 0 && limit_ - cluster >= 8 &&
        bitmap_[cluster / 8] == skippable) {
      cluster += 8;
      continue;
    }
    if (IsFree(cluster) == wantFree) return cluster;
    ++cluster;
  }
  return limit_;
}

std::optional<ClusterRun> FreeRunWalker::Next() {
  const uint64_t start = Seek(next_, true);
  if (start >= limit_) {
    next_ = limit_;
    return std::nullopt;
  }
  const uint64_t end = Seek(start + 1, false);
  // The search for the next run goes on from the bit that ended this one.
  next_ = end;
  return ClusterRun{start, end};
}

}  // namespace undel::ntfs
