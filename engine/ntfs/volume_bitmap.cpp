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

bool ReadVolumeBitmap(VolumeReader& volume, const NtfsGeometry& geometry,
                      const ExtentList& extents,
                      const std::function<bool()>& stopRequested,
                      std::vector<uint8_t>& bitmap) {
  // One bit per cluster of the volume, read in whole clusters: the buffer
  // holds no more than the volume needs, and no more than the clusters the
  // extents have (FindVolumeBitmap bounds those by the volume's size; the
  // boot sector's cluster count alone is not to be trusted that far).
  // Bytes that no readable extent fills stay 0xFF: clusters whose state
  // cannot be known count as in use, so no file is graded better than can
  // be known.
  const uint64_t clusterBytes = geometry.clusterBytes();
  const uint64_t volumeClusters = geometry.volumeClusters();
  const uint64_t neededBytes = volumeClusters / 8 + (volumeClusters % 8 != 0);
  const uint64_t bitmapClusters =
      std::min(neededBytes / clusterBytes + (neededBytes % clusterBytes != 0),
               extents.totalClusters);
  bitmap.assign(bitmapClusters * clusterBytes, uint8_t{0xFF});
  uint64_t filled = 0;
  for (const ExtentItem* item = extents.firstExtent;
       item != nullptr && filled < bitmap.size(); item = item->next) {
    if (stopRequested()) return false;
    const Extent extent = *item->extent;  // a copy: the record is packed
    // A bitmap kept inside its record (a tiny volume) is not read: its
    // clusters all count as in use.
    if (ExtentIsResident(&extent)) break;
    // Both terms are bounded: filled stays below the buffer's size, and a
    // length that does not fit in 64 bits is cut to what is left.
    const uint64_t room = bitmap.size() - filled;
    uint64_t extentBytes = 0;
    if (__builtin_mul_overflow(extent.clusterCount, clusterBytes,
                               &extentBytes)) {
      extentBytes = UINT64_MAX;
    }
    const std::span<uint8_t> piece = std::span(bitmap).subspan(
        static_cast<size_t>(filled),
        static_cast<size_t>(std::min(extentBytes, room)));
    filled += piece.size();
    // A hole, or a run that does not lie inside the volume, holds no bits
    // that can be trusted: its part stays in use.
    if (!ExtentIsClusterRun(&extent) || extent.startCluster >= volumeClusters ||
        extent.clusterCount > volumeClusters - extent.startCluster) {
      continue;
    }
    if (!volume.ReadSectors(extent.startCluster * geometry.sectorsPerCluster,
                            std::as_writable_bytes(piece))) {
      // A bitmap that cannot be read in full (a bad sector, an image cut
      // short) still lets the scan list what it finds.
      std::fill(piece.begin(), piece.end(), uint8_t{0xFF});
    }
  }
  return true;
}

}  // namespace undel::ntfs
