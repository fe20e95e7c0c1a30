// The exFAT allocation bitmap (root entry 0x81): one bit per cluster of the
// heap, set while the cluster is in use. It, not the FAT, says which
// clusters are free.
#ifndef UNDELEX_ENGINE_EXFAT_ALLOCATION_BITMAP_H_
#define UNDELEX_ENGINE_EXFAT_ALLOCATION_BITMAP_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/exfat/boot_region.h"

namespace undel::exfat {

// The first cluster and length of a bitmap named by a root entry.
struct BitmapLocation {
  uint64_t firstCluster = 0;
  uint64_t length = 0;  // bytes
  uint8_t flags = 0;    // bit 0: the bitmap of the second FAT
};

// The bitmap entries (0x81) among the root directory's entries, in order.
std::vector<BitmapLocation> FindBitmapEntries(
    std::span<const std::byte> rootEntries);

class AllocationBitmap {
 public:
  // Takes the bitmap's bytes; false when they are too few to hold a bit per
  // cluster of `geometry`.
  bool Assign(const ExfatGeometry& geometry, std::vector<std::byte> bits);
  // An unknown cluster (outside the heap, or no bitmap) counts as in use: a
  // guess never takes it.
  bool IsUsed(uint64_t cluster) const;
  bool loaded() const { return !bits_.empty(); }
  void Release();

 private:
  std::vector<std::byte> bits_;
  uint64_t clusterEnd_ = 0;
};

}  // namespace undel::exfat

#endif  // UNDELEX_ENGINE_EXFAT_ALLOCATION_BITMAP_H_
