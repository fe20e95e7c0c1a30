#include "engine/ntfs/volume_bitmap.h"

#include <algorithm>

namespace undel::ntfs {
namespace {

// The bits [from, to) of a byte, from the least significant.
uint8_t BitRange(unsigned from, unsigned to) {
  return static_cast<uint8_t>(((1u << to) - 1) & ~((1u << from) - 1));
}

// Free clusters of one extent by the byte-wise measure.
uint64_t FreeClustersOf(std::span<const uint8_t> bitmap, uint64_t start,
                        uint64_t count) {
  const uint64_t startByte = start / 8;
  const unsigned startBit = start % 8;
  const uint64_t end = start + count;
  const uint64_t endByte = end / 8;
  const unsigned endBit = end % 8;

  uint64_t free = 0;
  const unsigned firstEnd =
      static_cast<unsigned>(std::min<uint64_t>(8, startBit + count));
  if ((bitmap[startByte] & BitRange(startBit, firstEnd)) == 0) {
    if (count <= 8 - startBit) return count;
    free += 8 - startBit;
  }
  for (uint64_t byte = startByte + 1; byte < endByte; ++byte) {
    if (bitmap[byte] == 0) free += 8;
  }
  if (endBit > 0 && endByte > startByte &&
      (bitmap[endByte] & BitRange(0, endBit)) == 0) {
    free += endBit;
  }
  return free;
}

}  // namespace

bool CountFreeClusters(std::span<const uint8_t> bitmap, ExtentList& list) {
  const uint64_t bitmapBytes = bitmap.size();
  for (const ExtentItem* item = list.firstExtent; item != nullptr;
       item = item->next) {
    const Extent extent = *item->extent;
    // Holes have no clusters to count; resident data is graded with its
    // record by the callers.
    if (!ExtentIsClusterRun(&extent)) continue;
    // The end is computed only when it cannot wrap.
    if (extent.startCluster / 8 >= bitmapBytes ||
        extent.clusterCount > bitmapBytes * 8 - extent.startCluster) {
      return false;
    }
    list.freeClusters +=
        FreeClustersOf(bitmap, extent.startCluster, extent.clusterCount);
  }
  return true;
}

}  // namespace undel::ntfs
