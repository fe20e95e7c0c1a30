#include "engine/ntfs/boot_sector.h"

#include <cstring>

#include "engine/bytes.h"

namespace undel::ntfs {
namespace {

// On-disk offsets of the fields the scanner uses.
constexpr size_t kOemIdOffset = 0x03;
constexpr size_t kBytesPerSectorOffset = 0x0B;
constexpr size_t kSectorsPerClusterOffset = 0x0D;
constexpr size_t kTotalSectorsOffset = 0x28;
constexpr size_t kMftClusterOffset = 0x30;
constexpr size_t kClustersPerRecordOffset = 0x40;
constexpr size_t kSignatureOffset = 0x1FE;
constexpr uint16_t kBootSignature = 0xAA55;

// A negative clusters-per-record byte c means records of 2^-c bytes. Records
// of a few hundred bytes up to 2 MiB are plausible; larger shifts would
// overflow and are refused.
constexpr int kLargestRecordShift = 21;

}  // namespace

Decoded<NtfsGeometry> ParseNtfsBootSector(
    std::span<const std::byte, kBootSectorSize> bootSector) {
  const LeReader reader(bootSector);
  // The size is fixed by the span; the signatures say whether this is an
  // NTFS boot sector at all.
  if (*reader.U16(kSignatureOffset) != kBootSignature) {
    return DecodeResult::NotThisStructure("boot signature");
  }
  if (std::memcmp(bootSector.data() + kOemIdOffset, "NTFS", 4) != 0) {
    return DecodeResult::NotThisStructure("OEM name");
  }
  NtfsGeometry geometry;
  geometry.bytesPerSector = *reader.U16(kBytesPerSectorOffset);
  geometry.sectorsPerCluster = *reader.U8(kSectorsPerClusterOffset);
  geometry.totalSectors = *reader.U64(kTotalSectorsOffset);
  geometry.mftCluster = *reader.U64(kMftClusterOffset);
  const int8_t clustersPerRecord = *reader.I8(kClustersPerRecordOffset);

  // Every later address is a multiple of these two; a zero would divide by
  // zero below and in every cluster computation after.
  if (geometry.bytesPerSector == 0) {
    return DecodeResult::Corrupt("bytes per sector");
  }
  if (geometry.sectorsPerCluster == 0) {
    return DecodeResult::Corrupt("sectors per cluster");
  }

  if (clustersPerRecord >= 1) {
    geometry.sectorsPerRecord =
        uint32_t{geometry.sectorsPerCluster} * uint32_t(clustersPerRecord);
  } else {
    const int shift = -clustersPerRecord;
    if (shift > kLargestRecordShift) {
      return DecodeResult::Corrupt("clusters per record");
    }
    geometry.sectorsPerRecord =
        (uint32_t{1} << shift) / geometry.bytesPerSector;
  }
  // A record smaller than one sector (byte 0, or 2^-c below the sector size)
  // cannot be read or divided by.
  if (geometry.sectorsPerRecord == 0) {
    return DecodeResult::Corrupt("clusters per record");
  }

  if (geometry.sectorsPerCluster > 1 &&
      geometry.sectorsPerCluster % geometry.sectorsPerRecord != 0) {
    return DecodeResult::Corrupt("clusters per record");
  }
  geometry.recordsPerCluster =
      geometry.sectorsPerCluster / geometry.sectorsPerRecord;
  return geometry;
}

}  // namespace undel::ntfs
