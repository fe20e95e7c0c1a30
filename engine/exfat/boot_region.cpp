/*
 * Turns a 512-byte exFAT boot sector into an ExfatGeometry and checks a boot region's checksum
 * sector. ParseExfatBootSector first tests the name, then the 0xAA55 mark and the zeroed block. It
 * then reads the layout fields and applies one rule at a time, and the first rule that fails gives
 * a kCorrupt result naming it. The order matters: the shifts and the volume length are bounded
 * before they scale other values. BootRegionChecksum and BootChecksumMatches do not depend on the
 * parse; the caller supplies the sector size.
 */
#include "engine/exfat/boot_region.h"

#include <algorithm>
#include <array>

#include "engine/bytes.h"

namespace undel::exfat {
namespace {

constexpr size_t kSignatureOffset = 3;
constexpr std::array<char, 8> kSignature = {'E', 'X', 'F', 'A',
                                            'T', ' ', ' ', ' '};
// Bytes 11..63 must be zero: they are where a FAT boot sector keeps its BIOS
// parameter block, so an old FAT driver cannot take the volume for its own.
constexpr size_t kMustBeZeroOffset = 11;
constexpr size_t kMustBeZeroLength = 53;
constexpr size_t kVolumeLengthOffset = 72;
constexpr size_t kFatOffsetOffset = 80;
constexpr size_t kFatLengthOffset = 84;
constexpr size_t kHeapOffsetOffset = 88;
constexpr size_t kClusterCountOffset = 92;
constexpr size_t kRootClusterOffset = 96;
constexpr size_t kVolumeFlagsOffset = 106;
constexpr size_t kBytesPerSectorShiftOffset = 108;
constexpr size_t kSectorsPerClusterShiftOffset = 109;
constexpr size_t kNumberOfFatsOffset = 110;
constexpr size_t kPercentInUseOffset = 112;
constexpr size_t kBootSignatureOffset = 510;
constexpr uint16_t kBootSignature = 0xAA55;

// The documented ranges.
constexpr uint32_t kMinBytesPerSectorShift = 9;   // 512 bytes
constexpr uint32_t kMaxBytesPerSectorShift = 12;  // 4096 bytes
constexpr uint32_t kMaxClusterShift = 25;         // 32 MiB clusters
constexpr uint64_t kFirstFatSector = 24;          // after both boot regions
constexpr uint64_t kMaxClusterCount = 0xFFFFFFF5;
constexpr uint64_t kMinVolumeBytes = uint64_t{1} << 20;

// The geometry stays at its defaults; only kind and refusal carry meaning.
BootSectorResult Corrupt(std::string why) {
  BootSectorResult result;
  result.kind = BootSectorResult::Kind::kCorrupt;
  result.refusal = std::move(why);
  return result;
}

}  // namespace

bool HasExfatSignature(std::span<const std::byte> bootSector) {
  // A span too short to hold the name counts as "not exFAT", not as an error.
  if (bootSector.size() < kSignatureOffset + kSignature.size()) return false;
  for (size_t i = 0; i < kSignature.size(); ++i) {
    if (bootSector[kSignatureOffset + i] != std::byte(kSignature[i])) {
      return false;
    }
  }
  return true;
}

BootSectorResult ParseExfatBootSector(std::span<const std::byte> bootSector,
                                      uint64_t sourceBytes) {
  // A short sector, or one without the name, returns the default kNotExfat so the caller can try
  // other file systems. Only a sector that claims to be exFAT can be judged corrupt.
  if (bootSector.size() < kBootSectorSize || !HasExfatSignature(bootSector)) {
    return {};
  }
  const LeReader reader(bootSector.first(kBootSectorSize));
  if (reader.U16(kBootSignatureOffset).value_or(0) != kBootSignature) {
    return Corrupt("boot signature is not 0xAA55");
  }
  for (size_t i = 0; i < kMustBeZeroLength; ++i) {
    if (bootSector[kMustBeZeroOffset + i] != std::byte{0}) {
      return Corrupt("bytes 11 to 63 are not zero");
    }
  }
  // Each field is widened into the geometry's 32- or 64-bit members, so the sums below are made in
  // 64 bits.
  ExfatGeometry g;
  g.bytesPerSectorShift = reader.U8(kBytesPerSectorShiftOffset).value_or(0);
  g.sectorsPerClusterShift =
      reader.U8(kSectorsPerClusterShiftOffset).value_or(0);
  g.numberOfFats = reader.U8(kNumberOfFatsOffset).value_or(0);
  g.volumeLength = reader.U64(kVolumeLengthOffset).value_or(0);
  g.fatOffset = reader.U32(kFatOffsetOffset).value_or(0);
  g.fatLength = reader.U32(kFatLengthOffset).value_or(0);
  g.heapOffset = reader.U32(kHeapOffsetOffset).value_or(0);
  g.clusterCount = reader.U32(kClusterCountOffset).value_or(0);
  g.rootCluster = reader.U32(kRootClusterOffset).value_or(0);
  g.volumeFlags = reader.U16(kVolumeFlagsOffset).value_or(0);

  if (g.bytesPerSectorShift < kMinBytesPerSectorShift ||
      g.bytesPerSectorShift > kMaxBytesPerSectorShift) {
    return Corrupt("bytes-per-sector shift outside 9..12");
  }
  // Written as a subtraction so no unchecked sum of shifts is formed. With 512-byte sectors (shift
  // 9), the cluster shift may reach 16, which gives 2^25 bytes, or 32 MiB.
  if (g.sectorsPerClusterShift > kMaxClusterShift - g.bytesPerSectorShift) {
    return Corrupt("cluster size above 32 MiB");
  }
  if (g.numberOfFats != 1 && g.numberOfFats != 2) {
    return Corrupt("number of FATs is neither 1 nor 2");
  }
  // Every sector count is below 2^64 >> 12, so shifting by the sector shift
  // cannot wrap once the volume length is checked against 2^52.
  if (g.volumeLength > (UINT64_MAX >> kMaxBytesPerSectorShift)) {
    return Corrupt("volume length beyond any device");
  }
  // 1 MiB is 2048 sectors of 512 bytes, or 256 sectors of 4096 bytes.
  if ((g.volumeLength << g.bytesPerSectorShift) < kMinVolumeBytes) {
    return Corrupt("volume length below 1 MiB");
  }
  if (g.fatOffset < kFirstFatSector) {
    return Corrupt("FAT offset inside the boot regions");
  }
  // The FATs hold an entry for every cluster, 2 reserved ones included.
  const uint64_t fatBytesNeeded = (g.clusterCount + kFirstCluster) * 4;
  // The right side rounds up to whole sectors. For example, 1000 clusters need (1000 + 2) * 4 =
  // 4008 bytes, which is 8 sectors of 512 bytes, so a fatLength of 7 is refused.
  if (g.fatLength == 0 || g.fatLength <
                              (fatBytesNeeded + g.bytesPerSector() - 1) >>
                              g.bytesPerSectorShift) {
    return Corrupt("FAT length too small for the cluster count");
  }
  // All sums in 64 bits of 32-bit fields: none can wrap.
  const uint64_t fatsEnd = g.fatOffset + g.numberOfFats * g.fatLength;
  // The heap must start at or after the sector that follows the last FAT. For example, fatOffset
  // 24 with two FATs of 8 sectors puts the heap at sector 40 or later.
  if (g.heapOffset < fatsEnd) {
    return Corrupt("cluster heap overlaps the FATs");
  }
  if (g.clusterCount == 0 || g.clusterCount > kMaxClusterCount) {
    return Corrupt("cluster count outside 1..2^32-11");
  }
  // The heapOffset test comes first so the subtraction cannot wrap. The shift turns the remaining
  // sectors into whole clusters: 1000 sectors left at shift 3 hold 125 clusters.
  if (g.heapOffset > g.volumeLength || g.clusterCount >
                                           (g.volumeLength - g.heapOffset) >>
                                           g.sectorsPerClusterShift) {
    return Corrupt("cluster heap runs past the volume length");
  }
  // The root must lie in the heap, that is, clusters 2 through clusterCount + 1.
  if (!g.IsValidCluster(g.rootCluster)) {
    return Corrupt("root directory cluster outside the cluster heap");
  }
  if (sourceBytes != 0) {
    // A source cut short keeps its volume: what lies past the end cannot be
    // read, but the metadata before it can. Only the structures a scan
    // cannot do without must lie inside it.
    const uint64_t fatEnd = fatsEnd << g.bytesPerSectorShift;
    // fatsEnd is at most heapOffset, which is at most the volume length already checked against
    // 2^52, so the shift cannot wrap. The heap itself may run past the source.
    if (fatEnd > sourceBytes) return Corrupt("FATs past the end of the source");
  }
  BootSectorResult result;
  result.kind = BootSectorResult::Kind::kParsed;
  result.geometry = g;
  return result;
}

// Each step rotates the sum right by one bit, then adds the byte. The skipped indices fall in the
// first sector only: bytes 106 and 107 hold the volume flags and byte 112 the percent in use.
uint32_t BootRegionChecksum(std::span<const std::byte> firstElevenSectors) {
  uint32_t checksum = 0;
  for (size_t i = 0; i < firstElevenSectors.size(); ++i) {
    if (i == kVolumeFlagsOffset || i == kVolumeFlagsOffset + 1 ||
        i == kPercentInUseOffset) {
      continue;
    }
    checksum = ((checksum & 1) != 0 ? 0x80000000u : 0u) + (checksum >> 1) +
               std::to_integer<uint32_t>(firstElevenSectors[i]);
  }
  return checksum;
}

bool BootChecksumMatches(std::span<const std::byte> region,
                         uint64_t bytesPerSector) {
  // Comparing word by word needs a sector size that is a multiple of 4, and all 12 sectors must be
  // present.
  if (bytesPerSector == 0 || bytesPerSector % 4 != 0 ||
      region.size() / bytesPerSector < kBootRegionSectors) {
    return false;
  }
  // Sectors 0 to 10 are summed; the checksum sector starts right after them, at 11 *
  // bytesPerSector.
  const size_t checksummed = static_cast<size_t>(bytesPerSector * 11);
  const uint32_t expected = BootRegionChecksum(region.first(checksummed));
  const LeReader sector(region.subspan(checksummed, bytesPerSector));
  for (size_t offset = 0; offset < bytesPerSector; offset += 4) {
    // A word that cannot be read yields ~expected, which never equals expected, so the check
    // fails.
    if (sector.U32(offset).value_or(~expected) != expected) return false;
  }
  return true;
}

}  // namespace undel::exfat
