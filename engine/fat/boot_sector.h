// The FAT12/16/32 boot sector and the volume geometry taken from it.
#ifndef UNDELEX_ENGINE_FAT_BOOT_SECTOR_H_
#define UNDELEX_ENGINE_FAT_BOOT_SECTOR_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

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
  // directory is the chain that starts at cluster 2).
  uint32_t rootDirSector = 0;
  uint32_t firstDataSector = 0;  // first sector of cluster 2
  // Valid cluster numbers are 2 to dataClusters + 1.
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

// Checks a FAT boot sector and derives the geometry; nullopt when the bytes
// are not a FAT boot sector (a type text other than "FAT12"/"FAT16" at 0x36
// or "FAT32" at 0x52, no 0xAA55 signature) or describe a layout that cannot
// be addressed (0 bytes per sector or sectors per cluster, file allocation
// tables and root directory reaching past the last sector). The cluster
// count plays no part in choosing the type.
std::optional<FatGeometry> ParseFatBootSector(
    std::span<const std::byte, kBootSectorSize> bootSector);

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_BOOT_SECTOR_H_
