// The FAT boot sector check and the geometry derived from it.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/fat/boot_sector.h"
#include "tests/fat_volume_builder.h"

namespace undel::fat {
namespace {

using namespace undel::testing;

// Hands the builder's bytes to the parser as a fixed-extent span, so the vector must hold exactly
// kBootSectorSize bytes. The result either carries a FatGeometry or an outcome plus the name of
// the field that refused it.
Decoded<FatGeometry> Parse(const std::vector<uint8_t>& sector) {
  return ParseFatBootSector(
      std::span<const std::byte, kBootSectorSize>(AsBytes(sector)));
}

// A sector that differs from the builder's default only in the two type texts and the boot
// signature. It records whether the parser takes it and, if so, which FAT type it reports.
struct TypeCase {
  const char* name;
  const char* text16;  // at 0x36
  const char* text32;  // at 0x52
  uint16_t signature;
  // A kFat12, kFat16 or kFat32 constant, compared with geometry->fatType when the sector is
  // accepted.
  int fatType;                  // 0 = rejected
  const char* field = nullptr;  // the field a refusal names
};

// Googletest calls this to print a parameter, so a failure names the case instead of dumping its
// raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class FatTypeTest : public ::testing::TestWithParam<TypeCase> {};

// A type text must be "FAT12", "FAT16" or "FAT32" padded with blanks, and the signature must be
// 0xAA55. The cases show both texts being read: FAT32 is found at 0x52 while 0x36 is blank.
TEST_P(FatTypeTest, TypeTextAndSignatureDecide) {
  const TypeCase& c = GetParam();
  std::vector<uint8_t> sector = FatBootSector(FatLayout{});
  // The FAT32 fields are set in every case so that a FAT32 text also describes a usable layout.
  // Without them, the Fat32At0x52 case could fail on its layout instead of its type.
  PutU32(sector, kBsTotalSectors32, 64);  // FAT32 reads only this total
  PutU32(sector, kBsSectorsPerFat32, 1);  // and this FAT size
  // All 8 bytes of each text, NULs included.
  std::copy_n(c.text16, 8, sector.begin() + kBsTypeText16);
  // Copies exactly 8 bytes, leaving the literal's closing NUL out of the sector.
  std::copy_n(c.text32, 8, sector.begin() + kBsTypeText32);
  PutU16(sector, kBsSignature, c.signature);
  const auto geometry = Parse(sector);
  // A fatType of 0 means the case must be refused, so presence of a value and a non-zero type must
  // agree.
  ASSERT_EQ(geometry.has_value(), c.fatType != 0);
  if (geometry) {
    EXPECT_EQ(geometry->fatType, c.fatType);
  } else {
    // A bad type text or signature counts as "not a FAT boot sector" (kNotThisStructure). A sector
    // that is FAT but has impossible geometry is reported as kCorrupt instead, as FatLayoutTest
    // checks.
    EXPECT_EQ(geometry.outcome(), DecodeOutcome::kNotThisStructure);
    EXPECT_STREQ(geometry.field(), c.field);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BootSector, FatTypeTest,
    ::testing::Values(TypeCase{"Fat12", "FAT12   ", "        ", 0xAA55, kFat12},
                      TypeCase{"Fat16WithThreeBlanks", "FAT16   ", "        ",
                               0xAA55, kFat16},
                      TypeCase{"Fat32At0x52", "        ", "FAT32   ", 0xAA55,
                               kFat32},
                      TypeCase{"FatWithoutDigitsRejected", "FAT     ",
                               "        ", 0xAA55, 0, "file system type"},
                      TypeCase{"Fat16FollowedByNonBlankRejected", "FAT16X  ",
                               "        ", 0xAA55, 0, "file system type"},
                      TypeCase{"Fat16WithNulPaddingRejected", "FAT16\0\0\0",
                               "        ", 0xAA55, 0, "file system type"},
                      TypeCase{"Fat32SignatureSwappedRejected", "        ",
                               "FAT32   ", 0xAB55, 0, "boot signature"},
                      TypeCase{"Fat16WithoutSignatureRejected", "FAT16   ",
                               "        ", 0, 0, "boot signature"}));

// A layout built by FatBootSector and either the data cluster count it should give or the field
// its refusal must name.
struct LayoutCase {
  const char* name;
  FatLayout layout;
  bool accepted;
  // Data sectors divided by sectors per cluster, rounded up. For example, 1001 data sectors at 8
  // per cluster give 126 clusters. The count is also capped by the entries one FAT can hold.
  uint32_t dataClusters;
  const char* field = nullptr;  // the field a refusal names
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class FatLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Every refusal here comes from the numbers in the layout, so each one must carry kCorrupt and
// name the field at fault.
TEST_P(FatLayoutTest, CountsClustersOrRejects) {
  const LayoutCase& c = GetParam();
  const auto geometry = Parse(FatBootSector(c.layout));
  ASSERT_EQ(geometry.has_value(), c.accepted);
  if (geometry) {
    EXPECT_EQ(geometry->dataClusters, c.dataClusters);
  } else {
    EXPECT_EQ(geometry.outcome(), DecodeOutcome::kCorrupt);
    EXPECT_STREQ(geometry.field(), c.field);
  }
}

// 1 reserved + 1 FAT + 1 root directory sector leave totalSectors - 3 data
// sectors.
INSTANTIATE_TEST_SUITE_P(
    BootSector, FatLayoutTest,
    ::testing::Values(
        LayoutCase{"ThousandDataSectorsMakeWholeClusters",
                   {.sectorsPerCluster = 8, .totalSectors = 1003},
                   true,
                   125},
        LayoutCase{"PartialLastClusterCounts",
                   {.sectorsPerCluster = 8, .totalSectors = 1004},
                   true,
                   126},
        LayoutCase{"NoDataSectors", {.totalSectors = 3}, true, 0},
        LayoutCase{"ZeroBytesPerSectorRejected",
                   {.bytesPerSector = 0},
                   false,
                   0,
                   "bytes per sector"},
        // The FAT format and the Linux driver take 512, 1024, 2048 and
        // 4096 bytes alone.
        LayoutCase{"OneBytePerSectorRejected",
                   {.bytesPerSector = 1},
                   false,
                   0,
                   "bytes per sector"},
        LayoutCase{"SectorOf256Rejected",
                   {.bytesPerSector = 256},
                   false,
                   0,
                   "bytes per sector"},
        LayoutCase{"SectorOf8192Rejected",
                   {.bytesPerSector = 8192},
                   false,
                   0,
                   "bytes per sector"},
        LayoutCase{"SectorOf4096Taken",
                   {.bytesPerSector = 4096, .totalSectors = 64},
                   true,
                   62},
        LayoutCase{"NoFatSectorsRejected",
                   {.sectorsPerFat = 0},
                   false,
                   0,
                   "sectors per FAT"},
        // One FAT sector holds 256 entries: clusters 2 to 255.
        LayoutCase{
            "FatTooShortBoundsTheClusters", {.totalSectors = 1003}, true, 254},
        LayoutCase{
            "HugeTotalBoundByTheFat", {.totalSectors = 0xFFFFFFFF}, true, 254},
        LayoutCase{"ZeroSectorsPerClusterRejected",
                   {.sectorsPerCluster = 0},
                   false,
                   0,
                   "sectors per cluster"},
        // Unsigned arithmetic would wrap round to some four billion
        // clusters.
        LayoutCase{"TablesPastLastSectorRejected",
                   {.sectorsPerFat = 100, .totalSectors = 50},
                   false,
                   0,
                   "total sectors"},
        LayoutCase{"Fat32TablesPastLastSectorRejected",
                   {.typeText = "FAT32   ",
                    .fatCount = 255,
                    .sectorsPerFat = 0x01000000,
                    .totalSectors = 0x10000},
                   false,
                   0,
                   "total sectors"}));

TEST(FatBootSector, Fat16GeometryFollowsTheFields) {
  // 4 reserved sectors, then 2 FATs of 40 sectors (sectors 4 to 83), then 512 root entries of 32
  // bytes, which is 32 sectors. The data area therefore starts at sector 116.
  const auto g = Parse(FatBootSector({.sectorsPerCluster = 4,
                                      .reservedSectors = 4,
                                      .fatCount = 2,
                                      .rootEntryCount = 512,
                                      .sectorsPerFat = 40,
                                      .totalSectors = 40000}));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->entryBytes, 2);
  EXPECT_EQ(g->badClusterMark, 0xFFF7u);
  EXPECT_EQ(g->endOfChainMin, 0xFFF8u);
  EXPECT_EQ(g->fatStartSector, 4u);
  EXPECT_EQ(g->rootDirSector, 4u + 2 * 40);
  EXPECT_EQ(g->firstDataSector, 4u + 2 * 40 + 512 * 32 / 512);
  // 40000 - 116 = 39884 data sectors, and 39884 / 4 rounded up is 9971 clusters.
  EXPECT_EQ(g->dataClusters, (40000u - 116 + 3) / 4);
  EXPECT_EQ(g->dataAreaBytes, 512u * (40000 - 116));
  // Cluster n begins at firstDataSector + (n - 2) * sectorsPerCluster. So cluster 2 starts at
  // sector 116 (byte 59392), and cluster 3 starts 4 sectors later.
  EXPECT_EQ(g->ClusterToByte(2), 116u * 512);
  EXPECT_EQ(g->ClusterToByte(3), 120u * 512);
  // Cluster 1: the block just before the data area.
  EXPECT_EQ(g->ClusterToByte(1), 112u * 512);
  EXPECT_EQ(g->rootCluster, 0u);  // the root lies outside the clusters
}

TEST(FatBootSector, Fat32DataAreaStartsAfterTheTables) {
  // 32 reserved sectors plus 2 FATs of 625 sectors gives 1282. FAT32 has no fixed root area, so
  // the data area starts there. With one sector per cluster, 80000 - 1282 = 78718 clusters, which
  // is fewer than the 80000 entries that 625 FAT sectors of 128 entries hold.
  const auto g = Parse(FatBootSector({.typeText = "FAT32   ",
                                      .reservedSectors = 32,
                                      .fatCount = 2,
                                      .rootEntryCount = 0,
                                      .sectorsPerFat = 625,
                                      .totalSectors = 80000}));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->entryBytes, 4);
  EXPECT_EQ(g->endOfChainMin, 0x0FFFFFF8u);
  EXPECT_EQ(g->rootDirSector, 32u + 1250);
  // The root directory sector equals the first data sector because no fixed root area lies between
  // them.
  EXPECT_EQ(g->firstDataSector, g->rootDirSector);
  EXPECT_EQ(g->dataClusters, 80000u - 1282);
}

// field is the value written at 0x2C. rootCluster is what the parser should report, and fieldValid
// tells whether the written value was taken or replaced by 2.
struct RootClusterCase {
  const char* name;
  uint32_t field;
  uint32_t rootCluster;
  bool fieldValid;
};
void PrintTo(const RootClusterCase& c, std::ostream* os) { *os << c.name; }

class FatRootClusterTest : public ::testing::TestWithParam<RootClusterCase> {};

// The FAT32 root directory starts where the field at 0x2C says; a value
// naming no cluster of the volume falls back to cluster 2.
TEST_P(FatRootClusterTest, TakesTheFieldWhenItNamesACluster) {
  // 1 reserved sector and 1 FAT sector (128 entries): clusters 2 to 62.
  std::vector<uint8_t> sector = FatBootSector(
      {.typeText = "FAT32   ", .rootEntryCount = 0, .totalSectors = 63});
  // The field is written after the builder runs, so it overrides whatever root cluster the builder
  // put there.
  PutU32(sector, kBsRootCluster32, GetParam().field);
  const auto g = Parse(sector);
  ASSERT_TRUE(g);
  // 63 sectors minus 1 reserved and 1 FAT sector leave 61 one-sector clusters, numbered 2 to 62.
  // That range decides which field values count as valid.
  ASSERT_EQ(g->dataClusters, 61u);
  EXPECT_EQ(g->rootCluster, GetParam().rootCluster);
  EXPECT_EQ(g->rootClusterFieldValid, GetParam().fieldValid);
}

// 62 is the last valid cluster. 63, 0, 1 and 0xFFFFFFFF name no cluster of the volume, so each
// falls back to 2 with the field marked invalid.
INSTANTIATE_TEST_SUITE_P(
    BootSector, FatRootClusterTest,
    ::testing::Values(RootClusterCase{"Usual", 2, 2, true},
                      RootClusterCase{"Elsewhere", 9, 9, true},
                      RootClusterCase{"LastCluster", 62, 62, true},
                      RootClusterCase{"PastTheLastCluster", 63, 2, false},
                      RootClusterCase{"Zero", 0, 2, false},
                      RootClusterCase{"One", 1, 2, false},
                      RootClusterCase{"AllOnes", 0xFFFFFFFF, 2, false}));

TEST(FatBootSector, SixteenBitTotalServesWhenThirtyTwoBitTotalIsZero) {
  std::vector<uint8_t> sector = FatBootSector({.totalSectors = 1000});
  // Both totals are set by hand so that only the 16-bit field holds the count.
  PutU32(sector, kBsTotalSectors32, 0);
  PutU16(sector, kBsTotalSectors16, 1000);
  EXPECT_EQ(Parse(sector)->totalSectors, 1000u);
  // A non-zero 32-bit total wins.
  PutU32(sector, kBsTotalSectors32, 2000);
  // The sector is reused from the check above: only the 32-bit total changes, while the 16-bit
  // field still says 1000.
  EXPECT_EQ(Parse(sector)->totalSectors, 2000u);
}

}  // namespace
}  // namespace undel::fat
