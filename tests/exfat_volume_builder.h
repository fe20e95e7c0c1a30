// Small exFAT volumes built byte by byte in tests, for what mkfs.exfat and
// exfat-fuse cannot make: files above 4 GiB in a small sparse image, offsets
// from UTC west of Greenwich, damaged boot regions, looping chains, cut
// entry sets. Every offset is named where it is written.
//
// Layout: 512-byte sectors; the boot region at sector 0, its backup at 12;
// one FAT at sector 24; the cluster heap after it. Cluster 2 holds the
// allocation bitmap, cluster 3 the root directory.
#ifndef UNDELEX_TESTS_EXFAT_VOLUME_BUILDER_H_
#define UNDELEX_TESTS_EXFAT_VOLUME_BUILDER_H_

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace undel::testing {

// Boot sector.
inline constexpr size_t kXbVolumeLength = 72;
inline constexpr size_t kXbFatOffset = 80;
inline constexpr size_t kXbFatLength = 84;
inline constexpr size_t kXbHeapOffset = 88;
inline constexpr size_t kXbClusterCount = 92;
inline constexpr size_t kXbRootCluster = 96;
inline constexpr size_t kXbBytesPerSectorShift = 108;
inline constexpr size_t kXbSectorsPerClusterShift = 109;
inline constexpr size_t kXbNumberOfFats = 110;
inline constexpr size_t kXbSignature = 510;
// File entry.
inline constexpr size_t kXfSecondaryCount = 1;
inline constexpr size_t kXfSetChecksum = 2;
inline constexpr size_t kXfAttributes = 4;
inline constexpr size_t kXfModifyStamp = 12;
inline constexpr size_t kXfModifyUtcOffset = 23;
// Stream Extension.
inline constexpr size_t kXsFlags = 1;
inline constexpr size_t kXsNameLength = 3;
inline constexpr size_t kXsValidDataLength = 8;
inline constexpr size_t kXsFirstCluster = 20;
inline constexpr size_t kXsDataLength = 24;
// Bitmap entry.
inline constexpr size_t kXmFirstCluster = 20;
inline constexpr size_t kXmDataLength = 24;

inline constexpr uint8_t kXsAllocationPossible = 0x01;
inline constexpr uint8_t kXsNoFatChain = 0x02;

// A timestamp field: local date and time to two seconds.
constexpr uint32_t ExfatStamp(int year, int month, int day, int hour,
                              int minute, int second) {
  return uint32_t(year - 1980) << 25 | uint32_t(month) << 21 |
         uint32_t(day) << 16 | uint32_t(hour) << 11 | uint32_t(minute) << 5 |
         uint32_t(second / 2);
}
// An offset byte: valid, in 15-minute units (negative west of UTC).
constexpr uint8_t ExfatOffset(int minutes) {
  return uint8_t(0x80 | ((minutes / 15) & 0x7F));
}

// One file or folder entry set to put in the root.
struct ExfatSetLayout {
  std::u16string name;
  uint64_t firstCluster = 0;
  uint64_t dataLength = 0;
  uint64_t validDataLength = 0;
  uint8_t flags = kXsAllocationPossible | kXsNoFatChain;
  bool deleted = false;
  bool folder = false;
  uint32_t modified = ExfatStamp(2023, 6, 15, 8, 30, 0);
  uint8_t modifiedOffset = 0;
  int nameLengthOverride = -1;  // a stored name length other than the name's
};

class ExfatVolumeBuilder {
 public:
  // Clusters of 2^clusterShift sectors of 512 bytes.
  ExfatVolumeBuilder(uint32_t clusterShift, uint32_t clusterCount)
      : clusterShift_(clusterShift), clusterCount_(clusterCount) {
    fatSectors_ = ((uint64_t{clusterCount} + 2) * 4 + 511) / 512;
    heapSector_ = 24 + fatSectors_;
    boot_.assign(512, 0);
    const char name[] = "EXFAT   ";
    boot_[0] = 0xEB;
    boot_[1] = 0x76;
    boot_[2] = 0x90;
    for (int i = 0; i < 8; ++i) boot_[3 + i] = uint8_t(name[i]);
    Put(boot_, kXbVolumeLength,
        heapSector_ + (uint64_t{clusterCount} << clusterShift), 8);
    Put(boot_, kXbFatOffset, 24, 4);
    Put(boot_, kXbFatLength, fatSectors_, 4);
    Put(boot_, kXbHeapOffset, heapSector_, 4);
    Put(boot_, kXbClusterCount, clusterCount, 4);
    Put(boot_, kXbRootCluster, 3, 4);
    boot_[kXbBytesPerSectorShift] = 9;
    boot_[kXbSectorsPerClusterShift] = uint8_t(clusterShift);
    boot_[kXbNumberOfFats] = 1;
    Put(boot_, kXbSignature, 0xAA55, 2);
    fat_.assign(fatSectors_ * 512, 0);
    SetFat(0, 0xFFFFFFF8);
    SetFat(1, 0xFFFFFFFF);
    SetFat(2, 0xFFFFFFFF);  // bitmap
    SetFat(3, 0xFFFFFFFF);  // root
    bitmap_.assign((clusterCount + 7) / 8, 0);
    MarkUsed(2, 2);
    std::vector<uint8_t> entry(32, 0);
    entry[0] = 0x81;
    Put(entry, kXmFirstCluster, 2, 4);
    Put(entry, kXmDataLength, bitmap_.size(), 8);
    root_.insert(root_.end(), entry.begin(), entry.end());
  }

  std::vector<uint8_t>& bootSector() { return boot_; }
  void SetFat(uint64_t cluster, uint32_t value) {
    Put(fat_, cluster * 4, value, 4);
  }
  void MarkUsed(uint64_t first, uint64_t count) {
    for (uint64_t c = first; c < first + count; ++c) {
      bitmap_[(c - 2) / 8] |= uint8_t(1u << ((c - 2) % 8));
    }
  }
  // Puts a set into the root; returns the byte offset of its File entry in
  // the root directory.
  size_t AddSet(const ExfatSetLayout& layout) {
    const size_t nameEntries = (layout.name.size() + 14) / 15;
    std::vector<uint8_t> set((2 + nameEntries) * 32, 0);
    set[0] = 0x85;
    set[kXfSecondaryCount] = uint8_t(1 + nameEntries);
    Put(set, kXfAttributes, layout.folder ? 0x10 : 0x20, 2);
    Put(set, kXfModifyStamp, layout.modified, 4);
    set[kXfModifyUtcOffset] = layout.modifiedOffset;
    set[32] = 0xC0;
    set[32 + kXsFlags] = layout.flags;
    set[32 + kXsNameLength] =
        uint8_t(layout.nameLengthOverride >= 0 ? layout.nameLengthOverride
                                               : layout.name.size());
    Put(set, 32 + kXsValidDataLength, layout.validDataLength, 8);
    Put(set, 32 + kXsFirstCluster, layout.firstCluster, 4);
    Put(set, 32 + kXsDataLength, layout.dataLength, 8);
    for (size_t i = 0; i < layout.name.size(); ++i) {
      const size_t entry = 2 + i / 15;
      set[entry * 32] = 0xC1;
      Put(set, entry * 32 + 2 + 2 * (i % 15), layout.name[i], 2);
    }
    Put(set, kXfSetChecksum, SetChecksum(set), 2);
    if (layout.deleted) {
      for (size_t e = 0; e < set.size(); e += 32) set[e] &= 0x7F;
    }
    const size_t at = root_.size();
    root_.insert(root_.end(), set.begin(), set.end());
    return at;
  }
  std::vector<uint8_t>& root() { return root_; }

  static uint16_t SetChecksum(const std::vector<uint8_t>& set) {
    uint16_t sum = 0;
    for (size_t i = 0; i < set.size(); ++i) {
      if (i == kXfSetChecksum || i == kXfSetChecksum + 1) continue;
      sum = uint16_t(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + set[i]);
    }
    return sum;
  }

  uint64_t clusterBytes() const { return uint64_t{512} << clusterShift_; }
  uint64_t ClusterOffset(uint64_t cluster) const {
    return heapSector_ * 512 + (cluster - 2) * clusterBytes();
  }
  uint64_t volumeBytes() const {
    return (heapSector_ + (uint64_t{clusterCount_} << clusterShift_)) * 512;
  }

  // Writes the volume as a sparse file: only the structures take space.
  // `checksumOk` false leaves a wrong boot checksum.
  void WriteTo(const std::filesystem::path& path,
               bool checksumOk = true) const {
    std::vector<uint8_t> region(12 * 512, 0);
    std::copy(boot_.begin(), boot_.end(), region.begin());
    for (size_t s = 1; s <= 8; ++s) Put(region, s * 512 + 510, 0xAA55, 2);
    uint32_t sum = 0;
    for (size_t i = 0; i < 11 * 512; ++i) {
      if (i == 106 || i == 107 || i == 112) continue;
      sum = ((sum & 1) ? 0x80000000u : 0u) + (sum >> 1) + region[i];
    }
    if (!checksumOk) sum ^= 1;
    for (size_t i = 11 * 512; i < 12 * 512; i += 4) Put(region, i, sum, 4);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] int ignored = ::ftruncate(fd, off_t(volumeBytes()));
    Write(fd, 0, region);
    Write(fd, 12 * 512, region);
    Write(fd, 24 * 512, fat_);
    Write(fd, ClusterOffset(2), bitmap_);
    Write(fd, ClusterOffset(3), root_);
    for (const auto& [offset, bytes] : extra_) Write(fd, offset, bytes);
    ::close(fd);
  }
  // Bytes put at a byte offset of the volume when it is written.
  void PutBytes(uint64_t offset, std::vector<uint8_t> bytes) {
    extra_.emplace_back(offset, std::move(bytes));
  }

  static void Put(std::vector<uint8_t>& bytes, size_t offset, uint64_t value,
                  int width) {
    for (int i = 0; i < width; ++i)
      bytes[offset + i] = uint8_t(value >> (8 * i));
  }

 private:
  static void Write(int fd, uint64_t offset,
                    const std::vector<uint8_t>& bytes) {
    [[maybe_unused]] ssize_t ignored =
        ::pwrite(fd, bytes.data(), bytes.size(), off_t(offset));
  }

  uint32_t clusterShift_;
  uint32_t clusterCount_;
  uint64_t fatSectors_ = 0;
  uint64_t heapSector_ = 0;
  std::vector<uint8_t> boot_;
  std::vector<uint8_t> fat_;
  std::vector<uint8_t> bitmap_;
  std::vector<uint8_t> root_;
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> extra_;
};

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_EXFAT_VOLUME_BUILDER_H_
