// The exFAT boot region: the boot sector's layout fields, checked against
// each other and the source's size, and the boot checksum sector.
//
// A boot region is 12 sectors: the boot sector, 8 extended boot sectors,
// the OEM parameters, a reserved sector and the checksum sector, which
// repeats one 32-bit checksum of the first 11 sectors. The backup region
// follows at sector 12.
#ifndef UNDELEX_ENGINE_EXFAT_BOOT_REGION_H_
#define UNDELEX_ENGINE_EXFAT_BOOT_REGION_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace undel::exfat {

inline constexpr size_t kBootSectorSize = 512;
inline constexpr uint64_t kBootRegionSectors = 12;
// The first cluster of the cluster heap.
inline constexpr uint64_t kFirstCluster = 2;

// The layout of an exFAT volume, in bytes and clusters.
struct ExfatGeometry {
  uint32_t bytesPerSectorShift = 9;
  uint32_t sectorsPerClusterShift = 0;
  uint32_t numberOfFats = 1;
  uint64_t volumeLength = 0;  // sectors
  uint64_t fatOffset = 0;     // sectors
  uint64_t fatLength = 0;     // sectors
  uint64_t heapOffset = 0;    // sectors
  uint64_t clusterCount = 0;  // clusters 2 .. clusterCount + 1
  uint64_t rootCluster = 0;
  uint16_t volumeFlags = 0;  // bit 0: the second FAT is the active one

  uint64_t bytesPerSector() const { return uint64_t{1} << bytesPerSectorShift; }
  uint64_t clusterBytes() const {
    return uint64_t{1} << (bytesPerSectorShift + sectorsPerClusterShift);
  }
  // One past the last cluster number of the heap.
  uint64_t clusterEnd() const { return kFirstCluster + clusterCount; }
  bool IsValidCluster(uint64_t cluster) const {
    return cluster >= kFirstCluster && cluster < clusterEnd();
  }
  // Byte offset of a valid cluster (no overflow: the heap lies inside the
  // volume, checked with the boot sector).
  uint64_t ClusterToByte(uint64_t cluster) const {
    return (heapOffset << bytesPerSectorShift) +
           ((cluster - kFirstCluster)
            << (bytesPerSectorShift + sectorsPerClusterShift));
  }
  // Byte offset of the FAT in use.
  uint64_t ActiveFatByte() const {
    const uint64_t fat = (volumeFlags & 1) != 0 && numberOfFats == 2 ? 1 : 0;
    return (fatOffset + fat * fatLength) << bytesPerSectorShift;
  }
};

// The outcome of reading a boot sector.
struct BootSectorResult {
  enum class Kind { kParsed, kNotExfat, kCorrupt };
  Kind kind = Kind::kNotExfat;
  ExfatGeometry geometry;
  std::string refusal;  // kCorrupt: which field, and why
};

// True when the sector carries the exFAT name at byte 3; says nothing of the
// fields.
bool HasExfatSignature(std::span<const std::byte> bootSector);

// Checks the boot sector's fields against each other and, when
// `sourceBytes` is not 0, against the size of the source.
BootSectorResult ParseExfatBootSector(std::span<const std::byte> bootSector,
                                      uint64_t sourceBytes);

// The boot checksum of the first 11 sectors of a region (the volume flags and
// the percent-in-use byte of the boot sector are left out, as they change
// while the volume is in use).
uint32_t BootRegionChecksum(std::span<const std::byte> firstElevenSectors);

// True when the checksum sector (sector 11 of `region`) holds the checksum of
// the first 11 sectors in each of its 32-bit words. `region` is 12 sectors of
// `bytesPerSector` bytes.
bool BootChecksumMatches(std::span<const std::byte> region,
                         uint64_t bytesPerSector);

}  // namespace undel::exfat

#endif  // UNDELEX_ENGINE_EXFAT_BOOT_REGION_H_
