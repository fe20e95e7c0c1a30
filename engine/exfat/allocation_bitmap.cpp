/*
 * Finds exFAT allocation bitmaps among root-directory entries and answers whether a cluster is in
 * use. FindBitmapEntries returns each bitmap record it finds. AllocationBitmap keeps one bitmap's
 * bytes and the heap's end. Until Assign succeeds, and again after Release, IsUsed reports every
 * cluster as in use.
 */
#include "engine/exfat/allocation_bitmap.h"

#include "engine/bytes.h"
#include "engine/exfat/entry_set.h"

namespace undel::exfat {
namespace {

constexpr size_t kBitmapFlagsOffset = 1;
constexpr size_t kFirstClusterOffset = 20;
constexpr size_t kDataLengthOffset = 24;

}  // namespace

std::vector<BitmapLocation> FindBitmapEntries(
    std::span<const std::byte> rootEntries) {
  std::vector<BitmapLocation> found;
  for (size_t offset = 0; offset + kDirEntrySize <= rootEntries.size();
       offset += kDirEntrySize) {
    const LeReader entry(rootEntries.subspan(offset, kDirEntrySize));
    const uint8_t type = entry.U8(0).value_or(0);
    if (type == kEndOfDirectory) break;
    if (type != kBitmapEntryType) continue;
    found.push_back({entry.U32(kFirstClusterOffset).value_or(0),
                     entry.U64(kDataLengthOffset).value_or(0),
                     entry.U8(kBitmapFlagsOffset).value_or(0)});
  }
  return found;
}

bool AllocationBitmap::Assign(const ExfatGeometry& geometry,
                              std::vector<std::byte> bits) {
  // Rounds up to whole bytes: 10 clusters need (10 + 7) / 8 = 2 bytes.
  if (bits.size() < (geometry.clusterCount + 7) / 8) return false;
  bits_ = std::move(bits);
  clusterEnd_ = geometry.clusterEnd();
  return true;
}

bool AllocationBitmap::IsUsed(uint64_t cluster) const {
  // With no bitmap assigned, clusterEnd_ is 0, so this test catches every cluster.
  if (cluster < kFirstCluster || cluster >= clusterEnd_) return true;
  const uint64_t index = cluster - kFirstCluster;
  // Cluster 2 is bit 0 of byte 0; cluster 11 is index 9, so bit 1 of byte 1.
  return (std::to_integer<uint8_t>(bits_[index / 8]) >> (index % 8) & 1) != 0;
}

void AllocationBitmap::Release() {
  bits_ = {};
  clusterEnd_ = 0;
}

}  // namespace undel::exfat
