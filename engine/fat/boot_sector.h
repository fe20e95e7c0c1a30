// The FAT12/16/32 boot sector and the volume geometry taken from it.
#ifndef UNDELEX_ENGINE_FAT_BOOT_SECTOR_H_
#define UNDELEX_ENGINE_FAT_BOOT_SECTOR_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/decode_result.h"

namespace undel::fat {

inline constexpr size_t kBootSectorSize = 512;

enum FatType : uint16_t { kFat12 = 1, kFat16 = 2, kFat32 = 3 };

// Where everything of the volume lies, derived once per scan from the boot
// sector. Disk addresses are sector numbers from the start of the volume.
struct FatGeometry {
  uint16_t fatType = 0;  // kFat12, kFat16 or kFat32
  // Bytes of one FAT entry for FAT16 (2) and FAT32 (4); FAT12 entries are
  // packed 12-bit values.
  uint8_t entryBytes = 0;
  uint32_t badClusterMark = 0;
  uint32_t endOfChainMin = 0;  // any FAT value at or above it ends a chain
  uint16_t bytesPerSector = 0;
  uint16_t sectorsPerCluster = 0;
  uint16_t reservedSectors = 0;
  uint8_t fatCount = 0;
  uint16_t rootEntryCount = 0;
  uint32_t sectorsPerFat = 0;
  uint32_t totalSectors = 0;
  uint32_t fatStartSector = 0;
  // FAT12/16: the fixed root directory; FAT32: the data area (the root
  // directory is the chain that starts at rootCluster).
  uint32_t rootDirSector = 0;
  // FAT32: the first cluster of the root directory, from the field at 0x2C
  // when it names a cluster of the volume, else 2 (rootClusterFieldValid
  // false). 0 on FAT12/16, whose root directory lies outside the clusters.
  uint32_t rootCluster = 0;
  bool rootClusterFieldValid = true;
  uint32_t firstDataSector = 0;  // first sector of cluster 2
  // Valid cluster numbers are 2 to dataClusters + 1. Never more than the
  // first FAT has entries for: a cluster without an entry cannot be told
  // free from used, and a count the FAT cannot hold comes from a damaged
  // total-sectors field.
  uint32_t dataClusters = 0;
  // Bytes from the first data sector to the end of the volume: no entry can
  // be larger than that.
  uint64_t dataAreaBytes = 0;

  uint32_t clusterBytes() const {
    return uint32_t{bytesPerSector} * sectorsPerCluster;
  }
  // Number of entries in the per-cluster tables: cluster numbers index them
  // directly.
  uint64_t tableEntries() const { return uint64_t{dataClusters} + 2; }
  bool IsValidCluster(uint64_t cluster) const {
    return cluster >= 2 && cluster < tableEntries();
  }
  // Byte position of cluster `cluster` on the volume. Cluster 1 addresses
  // the cluster-sized block just before the data area; nullopt when that
  // would lie before the start of the volume.
  std::optional<uint64_t> ClusterToByte(uint64_t cluster) const;
};

// Checks a FAT boot sector and derives the geometry. Not a FAT boot sector
// with a type text other than "FAT12"/"FAT16" at 0x36 or "FAT32" at 0x52
// ("file system type") or without the 0xAA55 signature ("boot signature").
// Corrupt, naming the field, when the layout cannot be addressed: bytes per
// sector other than 512, 1024, 2048 or 4096 ("bytes per sector"), 0 sectors
// per cluster ("sectors per cluster"), a FAT too small for one cluster
// ("sectors per FAT"), file allocation tables and root directory reaching
// past the last sector ("total sectors"). The cluster count plays no part
// in choosing the type.
Decoded<FatGeometry> ParseFatBootSector(
    std::span<const std::byte, kBootSectorSize> bootSector);

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_BOOT_SECTOR_H_
