#include "engine/fat/boot_sector.h"

#include <algorithm>
#include <string_view>

#include "engine/bytes.h"

namespace undel::fat {
namespace {

// On-disk offsets of the fields the scanner uses.
constexpr size_t kBytesPerSectorOffset = 0x0B;
constexpr size_t kSectorsPerClusterOffset = 0x0D;
constexpr size_t kReservedSectorsOffset = 0x0E;
constexpr size_t kFatCountOffset = 0x10;
constexpr size_t kRootEntryCountOffset = 0x11;
constexpr size_t kTotalSectors16Offset = 0x13;
constexpr size_t kSectorsPerFat16Offset = 0x16;
constexpr size_t kTotalSectors32Offset = 0x20;
constexpr size_t kSectorsPerFat32Offset = 0x24;
constexpr size_t kRootCluster32Offset = 0x2C;
constexpr size_t kFat16TypeTextOffset = 0x36;
constexpr size_t kFat32TypeTextOffset = 0x52;
constexpr size_t kTypeTextLength = 8;
constexpr size_t kSignatureOffset = 0x1FE;
constexpr uint16_t kBootSignature = 0xAA55;
constexpr uint32_t kDirectoryEntryBytes = 32;
// Where formatters put the FAT32 root directory; taken when the boot sector's
// root-cluster field names no cluster of the volume.
constexpr uint32_t kUsualRootCluster = 2;

// The FAT format documents these sector sizes alone, and the Linux driver
// refuses every other. The size also scales every address and loop of a
// scan: a sector of 1 byte makes a 1 KiB image claim billions of clusters.
bool IsFatSectorSize(uint16_t bytes) {
  return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096;
}

// The number of entries the first FAT holds: 12-bit entries for FAT12,
// entryBytes-byte entries otherwise.
uint64_t FatEntryCapacity(const FatGeometry& g) {
  const uint64_t fatBytes = uint64_t{g.sectorsPerFat} * g.bytesPerSector;
  return g.fatType == kFat12 ? fatBytes * 2 / 3 : fatBytes / g.entryBytes;
}

// The type text at `offset`: its bytes up to the first blank, at most 8.
std::string_view TypeTextAt(std::span<const std::byte> sector, size_t offset) {
  const auto* text = reinterpret_cast<const char*>(sector.data() + offset);
  const std::string_view field(text, kTypeTextLength);
  return field.substr(0, field.find(' '));
}

}  // namespace

std::optional<uint64_t> FatGeometry::ClusterToByte(uint64_t cluster) const {
  // In 64 bits: cluster numbers up to 2^32 times 255 sectors times 65535
  // bytes stay far below 2^64.
  const int64_t sector =
      int64_t{firstDataSector} +
      (static_cast<int64_t>(cluster) - 2) * int64_t{sectorsPerCluster};
  if (sector < 0) return std::nullopt;
  return static_cast<uint64_t>(sector) * bytesPerSector;
}

Decoded<FatGeometry> ParseFatBootSector(
    std::span<const std::byte, kBootSectorSize> bootSector) {
  const LeReader reader(bootSector);
  FatGeometry g;

  const std::string_view type16 = TypeTextAt(bootSector, kFat16TypeTextOffset);
  if (type16 == "FAT12") {
    g.fatType = kFat12;
    g.entryBytes = 0;
    g.badClusterMark = 0xFF7;
    g.endOfChainMin = 0xFF8;
  } else if (type16 == "FAT16") {
    g.fatType = kFat16;
    g.entryBytes = 2;
    g.badClusterMark = 0xFFF7;
    g.endOfChainMin = 0xFFF8;
  } else if (TypeTextAt(bootSector, kFat32TypeTextOffset) == "FAT32") {
    g.fatType = kFat32;
    g.entryBytes = 4;
    g.badClusterMark = 0x0FFFFFF7;
    g.endOfChainMin = 0x0FFFFFF8;
  } else {
    return DecodeResult::NotThisStructure("file system type");
  }
  if (*reader.U16(kSignatureOffset) != kBootSignature) {
    return DecodeResult::NotThisStructure("boot signature");
  }

  g.bytesPerSector = *reader.U16(kBytesPerSectorOffset);
  g.sectorsPerCluster = *reader.U8(kSectorsPerClusterOffset);
  g.reservedSectors = *reader.U16(kReservedSectorsOffset);
  g.fatCount = *reader.U8(kFatCountOffset);
  g.rootEntryCount = *reader.U16(kRootEntryCountOffset);
  g.totalSectors = *reader.U32(kTotalSectors32Offset);
  if (g.fatType == kFat32) {
    g.sectorsPerFat = *reader.U32(kSectorsPerFat32Offset);
  } else {
    g.sectorsPerFat = *reader.U16(kSectorsPerFat16Offset);
    if (g.totalSectors == 0)
      g.totalSectors = *reader.U16(kTotalSectors16Offset);
  }
  g.fatStartSector = g.reservedSectors;

  // Every address below divides by these two.
  if (!IsFatSectorSize(g.bytesPerSector)) {
    return DecodeResult::Corrupt("bytes per sector");
  }
  if (g.sectorsPerCluster == 0) {
    return DecodeResult::Corrupt("sectors per cluster");
  }
  // Without a FAT no cluster can be told free from used.
  if (g.sectorsPerFat == 0) return DecodeResult::Corrupt("sectors per FAT");

  // Computed in 64 bits and checked against the volume's last sector, so
  // that a damaged count cannot wrap the data area round to a huge one.
  const uint64_t tableSectors =
      uint64_t{g.reservedSectors} + uint64_t{g.fatCount} * g.sectorsPerFat;
  const uint64_t rootDirSectors =
      uint64_t{g.rootEntryCount} * kDirectoryEntryBytes / g.bytesPerSector;
  if (tableSectors + rootDirSectors > g.totalSectors) {
    return DecodeResult::Corrupt("total sectors");
  }

  g.rootDirSector = static_cast<uint32_t>(tableSectors);
  g.firstDataSector =
      g.fatType == kFat32
          ? g.rootDirSector
          : static_cast<uint32_t>(tableSectors + rootDirSectors);
  // A partial cluster at the end of the volume counts as a cluster.
  const uint64_t dataSectors = g.totalSectors - tableSectors - rootDirSectors;
  const uint64_t clusters =
      (dataSectors + g.sectorsPerCluster - 1) / g.sectorsPerCluster;
  // A FAT too short for the cluster count (a damaged total, or a hostile
  // one) bounds the clusters: the tables, the chains and the deep pass then
  // stay within what the FAT describes, and the FAT lies within the source
  // or the scan ends when it is loaded.
  const uint64_t fatEntries = FatEntryCapacity(g);
  if (fatEntries < 3) {  // not even one cluster
    return DecodeResult::Corrupt("sectors per FAT");
  }
  g.dataClusters = static_cast<uint32_t>(std::min(clusters, fatEntries - 2));
  g.dataAreaBytes =
      uint64_t{g.bytesPerSector} * (g.totalSectors - g.firstDataSector);

  if (g.fatType == kFat32) {
    // A damaged root-cluster field does not end the scan: the folders and
    // deleted files a scan is for are found from the usual root cluster and
    // by the deep pass. Refusing would lose them all.
    const uint32_t field = *reader.U32(kRootCluster32Offset);
    g.rootClusterFieldValid = g.IsValidCluster(field);
    g.rootCluster = g.rootClusterFieldValid ? field : kUsualRootCluster;
  }
  return g;
}

}  // namespace undel::fat
