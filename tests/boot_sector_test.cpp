/*
 * Feeds hand-built NTFS boot sectors to ParseNtfsBootSector and checks what it decodes or refuses.
 * A parameterised table varies bytes per sector, sectors per cluster and the clusters-per-record
 * byte. Each case expects either the derived record geometry or a kCorrupt refusal that names the
 * field. Separate tests show that a missing boot signature or a foreign OEM name is reported as
 * kNotThisStructure instead.
 */
#include "engine/ntfs/boot_sector.h"

#include <gtest/gtest.h>

#include "tests/byte_builder.h"

namespace undel::ntfs {
namespace {

using testing::NtfsBootSector;
using testing::PutText;
using testing::PutU16;
using testing::PutU8;

// The fixed-extent span needs bytes to hold exactly kBootSectorSize bytes; NtfsBootSector builds
// 512.
Decoded<NtfsGeometry> Parse(const std::vector<uint8_t>& bytes) {
  return ParseNtfsBootSector(
      std::span<const std::byte, kBootSectorSize>(testing::AsBytes(bytes)));
}

struct GeometryCase {
  const char* name;
  uint16_t bytesPerSector;
  uint8_t sectorsPerCluster;
  int8_t clustersPerRecord;
  bool accepted;
  uint32_t sectorsPerRecord;
  uint32_t recordsPerCluster;
  // Only refusing cases set this; accepted cases leave it null.
  const char* field = nullptr;  // the field a refusal names
};

// Lets gtest name a case by its label in failure output.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, DerivesRecordGeometryOrRejects) {
  const GeometryCase& c = GetParam();
  const auto geometry = Parse(NtfsBootSector(
      c.bytesPerSector, c.sectorsPerCluster, c.clustersPerRecord));
  ASSERT_EQ(geometry.has_value(), c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(geometry.outcome(), DecodeOutcome::kCorrupt);
    EXPECT_STREQ(geometry.field(), c.field);
    return;
  }
  EXPECT_EQ(geometry->sectorsPerRecord, c.sectorsPerRecord);
  EXPECT_EQ(geometry->recordsPerCluster, c.recordsPerCluster);
  EXPECT_EQ(geometry->bytesPerSector, c.bytesPerSector);
  EXPECT_EQ(geometry->sectorsPerCluster, c.sectorsPerCluster);
  // These come from the fixed total-sector and $MFT cluster fields that NtfsBootSector writes.
  EXPECT_EQ(geometry->totalSectors, 65535u);
  EXPECT_EQ(geometry->mftCluster, 4u);
}

// A negative clusters-per-record byte n means records of 2^-n bytes. With -10, a record is 1024
// bytes; with 512-byte sectors and 8-sector (4096-byte) clusters, that gives 2 sectors per record
// and 4 records per cluster. A positive byte counts whole clusters, so 1 gives 8 sectors and 1
// record per cluster. With 4096-byte sectors, -12 fills exactly one sector, while -10 is smaller
// than a sector and is refused.
INSTANTIATE_TEST_SUITE_P(
    BootSector, GeometryTest,
    ::testing::Values(
        GeometryCase{"Record1KiBIn4KiBClusters", 512, 8, -10, true, 2, 4},
        GeometryCase{"OneClusterPerRecord", 512, 8, 1, true, 8, 1},
        GeometryCase{"Record4KiBIn1KiBClustersRejected", 512, 2, -12, false, 0,
                     0, "clusters per record"},
        GeometryCase{"RecordLargerThanSingleSectorCluster", 512, 1, -10, true,
                     2, 0},
        GeometryCase{"FourKiBSectors", 4096, 1, -12, true, 1, 1},
        GeometryCase{"ZeroRecordByteRejected", 512, 8, 0, false, 0, 0,
                     "clusters per record"},
        GeometryCase{"RecordSmallerThanSectorRejected", 4096, 8, -10, false, 0,
                     0, "clusters per record"},
        GeometryCase{"HugeRecordShiftRejected", 512, 8, -100, false, 0, 0,
                     "clusters per record"},
        GeometryCase{"ZeroBytesPerSectorRejected", 0, 8, -10, false, 0, 0,
                     "bytes per sector"},
        GeometryCase{"ZeroSectorsPerClusterRejected", 512, 0, -10, false, 0, 0,
                     "sectors per cluster"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BootSector, RejectsMissingBootSignature) {
  auto bytes = NtfsBootSector();
  PutU16(bytes, 0x1FE, 0x0000);
  const Decoded<NtfsGeometry> geometry = Parse(bytes);
  EXPECT_EQ(geometry.outcome(), DecodeOutcome::kNotThisStructure);
  EXPECT_STREQ(geometry.field(), "boot signature");
}

TEST(BootSector, RejectsOtherOemIdentifier) {
  auto bytes = NtfsBootSector();
  PutText(bytes, 0x03, "MSDOS5.0");
  const Decoded<NtfsGeometry> geometry = Parse(bytes);
  EXPECT_EQ(geometry.outcome(), DecodeOutcome::kNotThisStructure);
  EXPECT_STREQ(geometry.field(), "OEM name");
}

// Only the first four characters must read NTFS.
TEST(BootSector, AcceptsOemIdentifierThatOnlyBeginsWithNtfs) {
  auto bytes = NtfsBootSector();
  PutText(bytes, 0x03, "NTFSxxxx");
  EXPECT_TRUE(Parse(bytes).has_value());
}

}  // namespace
}  // namespace undel::ntfs
