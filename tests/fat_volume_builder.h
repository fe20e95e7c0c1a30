// Small FAT volumes built byte by byte in tests, for the cases the real
// tools cannot make (looping chains, damaged boot sectors, odd long names).
// Every offset is named where it is written.
#ifndef UNDELEX_TESTS_FAT_VOLUME_BUILDER_H_
#define UNDELEX_TESTS_FAT_VOLUME_BUILDER_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/byte_builder.h"

namespace undel::testing {

// Offsets of a FAT boot sector.
inline constexpr size_t kBsBytesPerSector = 0x0B;
inline constexpr size_t kBsSectorsPerCluster = 0x0D;
inline constexpr size_t kBsReservedSectors = 0x0E;
inline constexpr size_t kBsFatCount = 0x10;
inline constexpr size_t kBsRootEntryCount = 0x11;
inline constexpr size_t kBsTotalSectors16 = 0x13;
inline constexpr size_t kBsMediaDescriptor = 0x15;
inline constexpr size_t kBsSectorsPerFat16 = 0x16;
inline constexpr size_t kBsTotalSectors32 = 0x20;
inline constexpr size_t kBsSectorsPerFat32 = 0x24;
inline constexpr size_t kBsRootCluster32 = 0x2C;
inline constexpr size_t kBsTypeText16 = 0x36;
inline constexpr size_t kBsTypeText32 = 0x52;
inline constexpr size_t kBsSignature = 0x1FE;

// Offsets of a 32-byte directory entry.
inline constexpr size_t kDeName = 0x00;
inline constexpr size_t kDeAttributes = 0x0B;
inline constexpr size_t kDeCaseFlags = 0x0C;
inline constexpr size_t kDeCreateTenMs = 0x0D;
inline constexpr size_t kDeCreateTime = 0x0E;
inline constexpr size_t kDeCreateDate = 0x10;
inline constexpr size_t kDeAccessDate = 0x12;
inline constexpr size_t kDeClusterHigh = 0x14;
inline constexpr size_t kDeWriteTime = 0x16;
inline constexpr size_t kDeWriteDate = 0x18;
inline constexpr size_t kDeClusterLow = 0x1A;
inline constexpr size_t kDeSize = 0x1C;

// Offsets of a long-name piece.
inline constexpr size_t kLfnSequence = 0x00;
inline constexpr size_t kLfnUnits1 = 0x01;  // 5 units
inline constexpr size_t kLfnAttributes = 0x0B;
inline constexpr size_t kLfnChecksum = 0x0D;
inline constexpr size_t kLfnUnits2 = 0x0E;  // 6 units
inline constexpr size_t kLfnUnits3 = 0x1C;  // 2 units

inline constexpr uint8_t kFolderAttr = 0x10;
inline constexpr uint8_t kArchiveAttr = 0x20;

// 2021-06-08 13:03:42 in FAT words.
inline constexpr uint16_t kSomeDate = ((2021 - 1980) << 9) | (6 << 5) | 8;
inline constexpr uint16_t kSomeTime = (13 << 11) | (3 << 5) | (42 / 2);

// The layout of a test volume. The defaults make a FAT16 volume of 64
// sectors of 512 bytes: boot sector, one FAT sector, one root directory
// sector (16 entries), then clusters 2.. of one sector each.
struct FatLayout {
  const char* typeText = "FAT16   ";
  uint16_t bytesPerSector = 512;
  uint8_t sectorsPerCluster = 1;
  uint16_t reservedSectors = 1;
  uint8_t fatCount = 1;
  uint16_t rootEntryCount = 16;
  uint32_t sectorsPerFat = 1;
  uint32_t totalSectors = 64;

  bool isFat32() const {
    return std::string_view(typeText).starts_with("FAT32");
  }
  bool isFat12() const {
    return std::string_view(typeText).starts_with("FAT12");
  }
  uint32_t rootDirSectors() const {
    return rootEntryCount * 32u / bytesPerSector;
  }
  uint32_t firstDataSector() const {
    return reservedSectors + fatCount * sectorsPerFat +
           (isFat32() ? 0 : rootDirSectors());
  }
  uint64_t ClusterOffset(uint32_t cluster) const {
    return (uint64_t{firstDataSector()} + (cluster - 2) * sectorsPerCluster) *
           bytesPerSector;
  }
};

inline std::vector<uint8_t> FatBootSector(const FatLayout& layout) {
  std::vector<uint8_t> sector(512, 0);
  PutU8(sector, 0x00, 0xEB);
  PutU8(sector, 0x01, 0x3C);
  PutU8(sector, 0x02, 0x90);
  PutText(sector, 0x03, "mkfs.fat");
  PutU16(sector, kBsBytesPerSector, layout.bytesPerSector);
  PutU8(sector, kBsSectorsPerCluster, layout.sectorsPerCluster);
  PutU16(sector, kBsReservedSectors, layout.reservedSectors);
  PutU8(sector, kBsFatCount, layout.fatCount);
  PutU16(sector, kBsRootEntryCount, layout.rootEntryCount);
  PutU8(sector, kBsMediaDescriptor, 0xF8);
  if (layout.isFat32()) {
    PutU32(sector, kBsTotalSectors32, layout.totalSectors);
    PutU32(sector, kBsSectorsPerFat32, layout.sectorsPerFat);
    PutU32(sector, kBsRootCluster32, 2);
    PutText(sector, kBsTypeText32, layout.typeText);
  } else {
    if (layout.totalSectors < 0x10000) {
      PutU16(sector, kBsTotalSectors16, uint16_t(layout.totalSectors));
    } else {
      PutU32(sector, kBsTotalSectors32, layout.totalSectors);
    }
    PutU16(sector, kBsSectorsPerFat16, uint16_t(layout.sectorsPerFat));
    PutText(sector, kBsTypeText16, layout.typeText);
  }
  PutU16(sector, kBsSignature, 0xAA55);
  return sector;
}

// A short directory entry. `name11` is the 8.3 name as stored, blank-padded
// to 11 bytes ("REPORT  DOC"); its first byte may be 0xE5.
inline std::vector<uint8_t> ShortEntry(std::string_view name11,
                                       uint8_t attributes,
                                       uint32_t firstCluster, uint32_t size) {
  std::vector<uint8_t> entry(32, 0);
  std::string name(name11);
  name.resize(11, ' ');
  for (size_t i = 0; i < 11; ++i) entry[kDeName + i] = uint8_t(name[i]);
  PutU8(entry, kDeAttributes, attributes);
  PutU8(entry, kDeCreateTenMs, 50);
  PutU16(entry, kDeCreateTime, kSomeTime);
  PutU16(entry, kDeCreateDate, kSomeDate);
  PutU16(entry, kDeAccessDate, kSomeDate);
  PutU16(entry, kDeClusterHigh, uint16_t(firstCluster >> 16));
  PutU16(entry, kDeWriteTime, kSomeTime);
  PutU16(entry, kDeWriteDate, kSomeDate);
  PutU16(entry, kDeClusterLow, uint16_t(firstCluster & 0xFFFF));
  PutU32(entry, kDeSize, size);
  return entry;
}

// The checksum of an 11-byte short name, as long-name pieces carry it.
inline uint8_t ShortNameChecksum(std::string_view name11) {
  uint8_t sum = 0;
  for (char c : name11)
    sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + uint8_t(c));
  return sum;
}

// One long-name piece holding `units` (at most 13; a shorter text is ended
// with 0x0000 and padded with 0xFFFF, as the format does).
inline std::vector<uint8_t> LongNamePiece(uint8_t sequence,
                                          std::u16string_view units,
                                          uint8_t checksum) {
  std::vector<uint8_t> piece(32, 0);
  PutU8(piece, kLfnSequence, sequence);
  PutU8(piece, kLfnAttributes, 0x0F);
  PutU8(piece, kLfnChecksum, checksum);
  const size_t offsets[13] = {kLfnUnits1,     kLfnUnits1 + 2,  kLfnUnits1 + 4,
                              kLfnUnits1 + 6, kLfnUnits1 + 8,  kLfnUnits2,
                              kLfnUnits2 + 2, kLfnUnits2 + 4,  kLfnUnits2 + 6,
                              kLfnUnits2 + 8, kLfnUnits2 + 10, kLfnUnits3,
                              kLfnUnits3 + 2};
  for (size_t i = 0; i < 13; ++i) {
    const uint16_t unit = i < units.size()    ? uint16_t(units[i])
                          : i == units.size() ? 0x0000
                                              : 0xFFFF;
    PutU16(piece, offsets[i], unit);
  }
  return piece;
}

// The pieces of a long name followed by its short entry, in disk order.
inline std::vector<std::vector<uint8_t>> LongNamedEntry(
    std::u16string_view longName, std::string_view name11, uint8_t attributes,
    uint32_t firstCluster, uint32_t size) {
  const uint8_t checksum = ShortNameChecksum(name11);
  const size_t pieces = (longName.size() + 12) / 13;
  std::vector<std::vector<uint8_t>> entries;
  for (size_t n = pieces; n >= 1; --n) {
    const uint8_t sequence = uint8_t(n | (n == pieces ? 0x40 : 0));
    entries.push_back(
        LongNamePiece(sequence, longName.substr((n - 1) * 13, 13), checksum));
  }
  entries.push_back(ShortEntry(name11, attributes, firstCluster, size));
  return entries;
}

// A volume image in memory.
class FatVolumeBuilder {
 public:
  explicit FatVolumeBuilder(FatLayout layout = {})
      : layout_(layout),
        bytes_(size_t{layout.totalSectors} * layout.bytesPerSector, 0) {
    const std::vector<uint8_t> boot = FatBootSector(layout);
    std::copy(boot.begin(), boot.end(), bytes_.begin());
    // The two reserved FAT entries, as mkfs.fat writes them.
    SetFat(0, layout.isFat32()   ? 0x0FFFFFF8
              : layout.isFat12() ? 0xFF8
                                 : 0xFFF8);
    SetFat(1, layout.isFat32()   ? 0x0FFFFFFF
              : layout.isFat12() ? 0xFFF
                                 : 0xFFFF);
    if (layout.isFat32()) SetFat(2, 0x0FFFFFFF);  // the root directory
  }

  const FatLayout& layout() const { return layout_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

  uint32_t EndOfChain() const {
    return layout_.isFat32() ? 0x0FFFFFFF : layout_.isFat12() ? 0xFFF : 0xFFFF;
  }

  // Writes the FAT entry of `cluster` in the first FAT.
  void SetFat(uint32_t cluster, uint32_t value) {
    const size_t fat = size_t{layout_.reservedSectors} * layout_.bytesPerSector;
    if (layout_.isFat32()) {
      PutU32(bytes_, fat + cluster * 4, value);
    } else if (layout_.isFat12()) {
      const size_t offset = fat + cluster / 2 * 3 + cluster % 2;
      uint16_t pair = uint16_t(bytes_[offset] | (bytes_[offset + 1] << 8));
      pair = cluster % 2 == 0 ? uint16_t((pair & 0xF000) | (value & 0x0FFF))
                              : uint16_t((pair & 0x000F) | (value << 4));
      PutU16(bytes_, offset, pair);
    } else {
      PutU16(bytes_, fat + cluster * 2, uint16_t(value));
    }
  }

  // Links the clusters in order and ends the chain after the last one.
  void Chain(std::initializer_list<uint32_t> clusters) {
    const uint32_t* c = clusters.begin();
    for (size_t i = 0; i + 1 < clusters.size(); ++i) SetFat(c[i], c[i + 1]);
    SetFat(c[clusters.size() - 1], EndOfChain());
  }

  // Writes entry number `index` of the fixed root directory (FAT12/16).
  void PutRootEntry(size_t index, const std::vector<uint8_t>& entry) {
    const size_t root = (size_t{layout_.reservedSectors} +
                         size_t{layout_.fatCount} * layout_.sectorsPerFat) *
                        layout_.bytesPerSector;
    Put(root + index * 32, entry);
  }

  // Writes entry number `index` of the directory data in `cluster`.
  void PutClusterEntry(uint32_t cluster, size_t index,
                       const std::vector<uint8_t>& entry) {
    Put(layout_.ClusterOffset(cluster) + index * 32, entry);
  }

  // Writes the "." and ".." entries at the start of a folder's cluster.
  void PutDotEntries(uint32_t cluster, uint32_t parentCluster) {
    PutClusterEntry(cluster, 0, ShortEntry(".", kFolderAttr, cluster, 0));
    PutClusterEntry(cluster, 1,
                    ShortEntry("..", kFolderAttr, parentCluster, 0));
  }

 private:
  void Put(uint64_t offset, const std::vector<uint8_t>& data) {
    std::copy(data.begin(), data.end(), bytes_.begin() + ptrdiff_t(offset));
  }

  FatLayout layout_;
  std::vector<uint8_t> bytes_;
};

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_FAT_VOLUME_BUILDER_H_
