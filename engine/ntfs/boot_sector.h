// The NTFS boot sector and the volume geometry taken from it.
#ifndef UNDELEX_ENGINE_NTFS_BOOT_SECTOR_H_
#define UNDELEX_ENGINE_NTFS_BOOT_SECTOR_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/decode_result.h"

namespace undel::ntfs {

inline constexpr size_t kBootSectorSize = 512;

struct NtfsGeometry {
  uint16_t bytesPerSector = 0;
  uint8_t sectorsPerCluster = 0;
  uint64_t totalSectors = 0;
  uint64_t mftCluster = 0;
  uint32_t sectorsPerRecord = 0;
  // File records per cluster; 0 when a record is larger than a cluster.
  uint32_t recordsPerCluster = 0;

  uint32_t recordBytes() const {
    return uint32_t{bytesPerSector} * sectorsPerRecord;
  }
  uint32_t clusterBytes() const {
    return uint32_t{bytesPerSector} * sectorsPerCluster;
  }
  // The cluster range of the volume.
  uint64_t volumeClusters() const { return totalSectors / sectorsPerCluster; }
};

// Checks an NTFS boot sector and derives the geometry. Not an NTFS boot
// sector without the 0xAA55 signature ("boot signature") or the "NTFS" OEM
// name; corrupt when a field makes a geometry this scanner cannot work with
// ("bytes per sector", "sectors per cluster", "clusters per record"). The
// check takes the geometry from this sector alone (no backup sector).
Decoded<NtfsGeometry> ParseNtfsBootSector(
    std::span<const std::byte, kBootSectorSize> bootSector);

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_BOOT_SECTOR_H_
