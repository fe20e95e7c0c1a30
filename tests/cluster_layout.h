// Where the clusters of a fixture volume lie in its image, from the BIOS
// parameter block that NTFS and FAT boot sectors share: for tests that
// damage, cut or map a chosen file's clusters.
#ifndef UNDELEX_TESTS_CLUSTER_LAYOUT_H_
#define UNDELEX_TESTS_CLUSTER_LAYOUT_H_

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace undel::testing {

// What the boot sector of a volume says of its clusters.
struct ClusterLayout {
  uint64_t clusterBytes = 0;
  // FAT12/16 only: where cluster 2 starts, from the volume's start (after
  // the reserved sectors, the FATs and the root folder).
  uint64_t fatDataStart = 0;
};

// Reads the boot sector of the NTFS or FAT12/16 volume at `volumeStart` in
// `image` (the BIOS parameter block fields both share).
inline ClusterLayout ReadClusterLayout(const std::filesystem::path& image,
                                       uint64_t volumeStart = 0) {
  std::ifstream in(image, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(volumeStart));
  std::vector<uint8_t> boot(512);
  in.read(reinterpret_cast<char*>(boot.data()), 512);
  const auto u16 = [&](size_t offset) {
    return uint64_t{boot[offset]} | uint64_t{boot[offset + 1]} << 8;
  };
  constexpr size_t kBytesPerSector = 0x0B;
  constexpr size_t kSectorsPerCluster = 0x0D;
  constexpr size_t kReservedSectors = 0x0E;
  constexpr size_t kFatCount = 0x10;
  constexpr size_t kRootEntries = 0x11;
  constexpr size_t kSectorsPerFat16 = 0x16;
  constexpr uint64_t kDirEntryBytes = 32;
  const uint64_t bytesPerSector = u16(kBytesPerSector);
  ClusterLayout layout;
  layout.clusterBytes = bytesPerSector * boot[kSectorsPerCluster];
  layout.fatDataStart =
      (u16(kReservedSectors) + boot[kFatCount] * u16(kSectorsPerFat16)) *
          bytesPerSector +
      u16(kRootEntries) * kDirEntryBytes;
  return layout;
}

// Where FAT cluster `cluster` starts in the image.
inline uint64_t FatClusterPosition(const ClusterLayout& layout,
                                   uint64_t cluster, uint64_t volumeStart = 0) {
  return volumeStart + layout.fatDataStart +
         (cluster - 2) * layout.clusterBytes;
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_CLUSTER_LAYOUT_H_
