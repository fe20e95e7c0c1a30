// Decoding and loading the first file allocation table.
#include <gtest/gtest.h>

#include <vector>

#include "engine/fat/allocation_table.h"
#include "tests/fat_volume_builder.h"

namespace undel::fat {
namespace {

using namespace undel::testing;

TEST(FatTable, Fat12EntriesArePackedTwoInThreeBytes) {
  const std::vector<uint8_t> bytes = {0xF0, 0xFF, 0xFF, 0x03, 0x40, 0x00};
  std::vector<uint32_t> table(4, 0);
  DecodeFat12(AsBytes(bytes), table);
  EXPECT_EQ(table, (std::vector<uint32_t>{0xFF0, 0xFFF, 0x003, 0x004}));
}

TEST(FatTable, ShortFat12TableIsNotDecodedPastItsEnd) {
  // Five bytes hold entries 0 to 2 whole; entry 3 would need a sixth byte.
  const std::vector<uint8_t> bytes = {0xF0, 0xFF, 0xFF, 0x03, 0x40};
  std::vector<uint32_t> table(8, 0);
  DecodeFat12(AsBytes(bytes), table);
  EXPECT_EQ(table, (std::vector<uint32_t>{0xFF0, 0xFFF, 0x003, 0, 0, 0, 0, 0}));
}

TEST(FatTable, Fat16AndFat32EntriesAreStoredAsRead) {
  const std::vector<uint8_t> fat32 = {0xF8, 0xFF, 0xFF, 0x0F,   // 0x0FFFFFF8
                                      0x03, 0x00, 0x00, 0xF0};  // high bits set
  std::vector<uint32_t> table(3, 0);
  EXPECT_EQ(DecodeFatEntries(AsBytes(fat32), 4, table, 1), 2u);
  EXPECT_EQ(table, (std::vector<uint32_t>{0, 0x0FFFFFF8, 0xF0000003}));
  // Entries past the end of the table are counted, not stored.
  std::vector<uint32_t> small(2, 0);
  const std::vector<uint8_t> fat16 = {0xF8, 0xFF, 0x05, 0x00, 0x07, 0x00};
  EXPECT_EQ(DecodeFatEntries(AsBytes(fat16), 2, small, 0), 3u);
  EXPECT_EQ(small, (std::vector<uint32_t>{0xFFF8, 5}));
}

// A volume of zeros except for the FAT, whose entry i holds i + 1; it
// records the size of every read. Nothing is allocated for the volume.
class SyntheticFatVolume final : public SectorSource {
 public:
  SyntheticFatVolume(const FatGeometry& g) : geometry_(g) {}
  bool ReadAt(uint64_t offset, std::span<std::byte> buffer) override {
    readSectors.push_back(buffer.size() / geometry_.bytesPerSector);
    const uint64_t fatStart =
        uint64_t{geometry_.fatStartSector} * geometry_.bytesPerSector;
    for (size_t i = 0; i < buffer.size(); ++i) {
      const uint64_t at = offset + i - fatStart;
      buffer[i] = std::byte((at / 4 + 1) >> (8 * (at % 4)));
    }
    return true;
  }
  uint64_t SizeInBytes() const override {
    return uint64_t{geometry_.totalSectors} * geometry_.bytesPerSector;
  }
  std::vector<uint64_t> readSectors;

 private:
  const FatGeometry& geometry_;
};

TEST(FatTable, LargeFat32IsReadInPiecesOf20000Sectors) {
  const FatLayout layout{.typeText = "FAT32   ",
                         .rootEntryCount = 0,
                         .sectorsPerFat = 70000,
                         .totalSectors = 1 + 70000 + 70000 * 128 - 2};
  const std::vector<uint8_t> boot = FatBootSector(layout);
  const FatGeometry g = *ParseFatBootSector(
      std::span<const std::byte, kBootSectorSize>(AsBytes(boot)));
  SyntheticFatVolume volume(g);
  ClusterTables tables;
  ASSERT_TRUE(LoadFat(g, volume, tables, [] { return false; }));
  EXPECT_EQ(volume.readSectors,
            (std::vector<uint64_t>{20000, 20000, 20000, 10000}));
  // All of it is used: the FAT holds exactly the table's entries.
  ASSERT_EQ(tables.entries(), 70000u * 128);
  EXPECT_EQ(tables.fatTable()[0], 1u);
  EXPECT_EQ(tables.fatTable()[20000 * 128], 20000u * 128 + 1);
  EXPECT_EQ(tables.fatTable().back(), 70000u * 128);
}

// A FAT that cannot describe every cluster the total claims bounds the
// clusters: a cluster without an entry cannot be told free from used.
TEST(FatTable, FatShorterThanTheClusterCountBoundsTheClusters) {
  // One FAT sector holds 256 FAT16 entries; the total claims 1000 clusters.
  FatVolumeBuilder volume({.totalSectors = 1003});
  volume.SetFat(255, 0xFFFF);
  const std::vector<uint8_t>& bytes = volume.bytes();
  const FatGeometry g = *ParseFatBootSector(
      std::span<const std::byte, kBootSectorSize>(AsBytes(bytes).first(512)));
  MemorySectorSource source(AsBytes(bytes));
  ClusterTables tables;
  ASSERT_TRUE(LoadFat(g, source, tables, [] { return false; }));
  EXPECT_EQ(g.dataClusters, 254u);
  ASSERT_EQ(tables.entries(), 256u);
  EXPECT_EQ(tables.fatTable()[255], 0xFFFFu);
}

TEST(FatTable, LoadFailsWhenTheFatCannotBeReadOrAStopArrives) {
  FatVolumeBuilder volume({.sectorsPerFat = 4, .totalSectors = 64});
  std::vector<uint8_t> bytes = volume.bytes();
  const FatGeometry g = *ParseFatBootSector(
      std::span<const std::byte, kBootSectorSize>(AsBytes(bytes).first(512)));
  ClusterTables tables;
  MemorySectorSource whole(AsBytes(bytes));
  EXPECT_FALSE(LoadFat(g, whole, tables, [] { return true; }));
  // An image cut off inside the FAT.
  bytes.resize(3 * 512);
  MemorySectorSource truncated(AsBytes(bytes));
  EXPECT_FALSE(LoadFat(g, truncated, tables, [] { return false; }));
}

// A boot sector claiming a FAT of 2^23 sectors (2^30 clusters) on an image
// of a few sectors: the per-cluster tables (13 bytes a cluster) are sized
// by that count, so the FAT must be known to lie in the source first.
TEST(FatTable, FatPastTheSourceMakesNoTables) {
  const FatLayout layout{.typeText = "FAT32   ",
                         .rootEntryCount = 0,
                         .sectorsPerFat = uint32_t{1} << 23,
                         .totalSectors = UINT32_MAX};
  const std::vector<uint8_t> boot = FatBootSector(layout);
  const FatGeometry g = *ParseFatBootSector(
      std::span<const std::byte, kBootSectorSize>(AsBytes(boot)));
  ASSERT_EQ(g.dataClusters, (uint32_t{1} << 30) - 2);
  std::vector<uint8_t> image = boot;
  image.resize(8 * 512);
  MemorySectorSource source(AsBytes(image));
  ClusterTables tables;
  EXPECT_FALSE(LoadFat(g, source, tables, [] { return false; }));
  EXPECT_EQ(tables.entries(), 0u);
}

}  // namespace
}  // namespace undel::fat
