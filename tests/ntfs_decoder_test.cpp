// NTFS record decoding on hand-built records: the cases real volumes rarely
// show (torn fix-ups, damaged attributes and runs).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/attribute_list_resolver.h"
#include "engine/ntfs/data_runs.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/volume_bitmap.h"
#include "engine/text.h"
#include "engine/tree.h"
#include "tests/fixtures.h"
#include "tests/ntfs_record_builder.h"

namespace undel::ntfs {
namespace {

using testing::NtfsRecordBuilder;
using testing::PutU16;

// 512-byte sectors, 4 KiB clusters, 1 KiB records; 8192 clusters.
NtfsGeometry TestGeometry() {
  NtfsGeometry geometry;
  geometry.bytesPerSector = 512;
  geometry.sectorsPerCluster = 8;
  geometry.totalSectors = 65536;
  geometry.mftCluster = 4;
  geometry.sectorsPerRecord = 2;
  geometry.recordsPerCluster = 4;
  return geometry;
}

std::vector<std::byte> AsRecord(const std::vector<uint8_t>& bytes) {
  std::vector<std::byte> record(bytes.size());
  std::memcpy(record.data(), bytes.data(), bytes.size());
  return record;
}

template <typename T>
T Copy(T value) {
  return value;
}

// ---- Fix-ups and acceptance
// ---------------------------------------------------

TEST(FileRecord, FixupsRestoreTheSectorTails) {
  const NtfsGeometry geometry = TestGeometry();
  std::vector<uint8_t> plain =
      NtfsRecordBuilder(30).FileName(5, u"a.txt").Build();
  // The builder saved the original tails (zeros here) into the array.
  std::vector<std::byte> record = AsRecord(plain);
  ASSERT_TRUE(AcceptRecord(record, geometry, RecordCheck::kScan));
  EXPECT_EQ(std::to_integer<int>(record[510]), 0);
  EXPECT_EQ(std::to_integer<int>(record[1023]), 0);
}

TEST(FileRecord, TornRecordIsRefused) {
  const NtfsGeometry geometry = TestGeometry();
  std::vector<uint8_t> bytes =
      NtfsRecordBuilder(30).FileName(5, u"a.txt").Build();
  // The second sector was written by a later update than the first.
  PutU16(bytes, 1022, NtfsRecordBuilder::kSequenceNumber + 1);
  std::vector<std::byte> record = AsRecord(bytes);
  EXPECT_FALSE(CheckUpdateSequence(
      record, NtfsRecordBuilder::kUpdateSequenceOffset, geometry));
  const Decoded<FileRecordHeader> torn =
      AcceptRecord(record, geometry, RecordCheck::kScan);
  EXPECT_EQ(torn.outcome(), DecodeOutcome::kCorrupt);
  EXPECT_STREQ(torn.field(), "update sequence");
  // The fix-ups themselves stop at the torn sector, after restoring the
  // first one.
  EXPECT_FALSE(
      ApplyFixups(record, NtfsRecordBuilder::kUpdateSequenceOffset, geometry));
  EXPECT_EQ(std::to_integer<int>(record[510]), 0);
}

struct AcceptCase {
  const char* name;
  size_t offset;
  size_t width;
  uint64_t value;
  DecodeOutcome outcome;
  const char* field;  // the field a refusal names
};
void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.name; }

class RecordAcceptance : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(RecordAcceptance, ChecksHeaderInOrder) {
  std::vector<uint8_t> bytes =
      NtfsRecordBuilder(30).FileName(5, u"a.txt").Build();
  testing::PutLe(bytes, GetParam().offset, GetParam().value, GetParam().width);
  std::vector<std::byte> record = AsRecord(bytes);
  const Decoded<FileRecordHeader> header =
      AcceptRecord(record, TestGeometry(), RecordCheck::kScan);
  EXPECT_EQ(header.outcome(), GetParam().outcome);
  EXPECT_STREQ(header.field(), GetParam().field);
  EXPECT_EQ(header.has_value(), GetParam().outcome == DecodeOutcome::kParsed);
}

INSTANTIATE_TEST_SUITE_P(
    Header, RecordAcceptance,
    ::testing::Values(
        AcceptCase{"Unchanged", 0x10, 2, 1, DecodeOutcome::kParsed, nullptr},
        AcceptCase{"BadSignature", 0x00, 4, 0x44414142,
                   DecodeOutcome::kNotThisStructure, "signature"},
        AcceptCase{"AttributesInsideSequenceArray", 0x14, 2, 0x34,
                   DecodeOutcome::kCorrupt, "first attribute offset"},
        // The attributes must then start past the array's end: that check
        // comes first.
        AcceptCase{"ArrayPastFirstSector", 0x04, 2, 0x210,
                   DecodeOutcome::kCorrupt, "first attribute offset"},
        AcceptCase{"SequenceNumberNotInTheTails", 0x30, 2, 0x1234,
                   DecodeOutcome::kCorrupt, "update sequence"},
        AcceptCase{"AllocatedBeyondRecord", 0x1C, 4, 2048,
                   DecodeOutcome::kCorrupt, "bytes allocated"},
        AcceptCase{"AttributesPastTheRecord", 0x14, 2, 0x500,
                   DecodeOutcome::kCorrupt, "first attribute offset"},
        AcceptCase{"InUseBeyondAllocated", 0x18, 4, 1025,
                   DecodeOutcome::kCorrupt, "bytes in use"}),
    [](const auto& info) { return std::string(info.param.name); });

// A record reached through an attribute list is not tested for its
// signature or attribute offset: the array's place is its first check.
TEST(FileRecord, ExtensionArrayPastFirstSectorIsCorrupt) {
  std::vector<uint8_t> bytes =
      NtfsRecordBuilder(31).BaseRecord(30).FileName(5, u"a.txt").Build();
  PutU16(bytes, 0x04, 0x210);
  std::vector<std::byte> record = AsRecord(bytes);
  const Decoded<FileRecordHeader> header =
      AcceptRecord(record, TestGeometry(), RecordCheck::kExtension);
  EXPECT_EQ(header.outcome(), DecodeOutcome::kCorrupt);
  EXPECT_STREQ(header.field(), "update sequence offset");
}

// ---- Data runs
// --------------------------------------------------------------------

struct RunCase {
  const char* name;
  std::vector<uint8_t> runs;
  uint64_t lastVcn;
  bool decoded;
  std::vector<Extent> extents;
  // The field a refusal names.
  const char* field = nullptr;
  uint64_t firstVcn = 0;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunDecoding : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunDecoding, GivesExtentsOrFails) {
  std::vector<Extent> extents;
  const std::vector<std::byte> runs = AsRecord(GetParam().runs);
  const DecodeResult decoded =
      DecodeRuns(runs, GetParam().firstVcn, GetParam().lastVcn, TestGeometry(),
                 [&](uint64_t start, uint64_t count) {
                   extents.push_back(Extent{start, count});
                 });
  if (GetParam().decoded) {
    EXPECT_EQ(decoded.outcome, DecodeOutcome::kParsed) << decoded.field;
  } else {
    EXPECT_EQ(decoded.outcome, DecodeOutcome::kCorrupt);
    EXPECT_STREQ(decoded.field, GetParam().field);
  }
  ASSERT_EQ(extents.size(), GetParam().extents.size());
  for (size_t i = 0; i < extents.size(); ++i) {
    EXPECT_EQ(extents[i].startCluster, GetParam().extents[i].startCluster) << i;
    EXPECT_EQ(extents[i].clusterCount, GetParam().extents[i].clusterCount) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunDecoding,
    ::testing::Values(
        RunCase{"RunThenSparseRun",
                {0x21, 0x10, 0x00, 0x01, 0x01, 0x08, 0x00},
                23,
                true,
                {{256, 16}, {kSparseStartCluster, 8}}},
        // The hole leaves the running cluster where the run before it
        // started: the next offset counts from 256.
        RunCase{"HoleFirstThenRunsAroundAHole",
                {0x01, 0x04, 0x21, 0x02, 0x00, 0x01, 0x01, 0x03, 0x11, 0x02,
                 0x10, 0x00},
                10,
                true,
                {{kSparseStartCluster, 4},
                 {256, 2},
                 {kSparseStartCluster, 3},
                 {272, 2}}},
        RunCase{"AllHole",
                {0x01, 0x30, 0x00},
                47,
                true,
                {{kSparseStartCluster, 48}}},
        RunCase{"CountThatWrapsFails",
                {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
                 0x02, 0x00},
                0,
                false,
                // The first hole alone is more VCNs than a byte offset can
                // reach: it is refused before it is reported.
                {},
                "run length"},
        RunCase{"NegativeOffsetGoesBack",
                {0x21, 0x04, 0x00, 0x10, 0x11, 0x02, 0xF0, 0x00},
                5,
                true,
                {{4096, 4}, {4080, 2}}},
        RunCase{"FourFfBytesEndTheRuns",
                {0x11, 0x02, 0x20, 0xFF, 0xFF, 0xFF, 0xFF},
                1,
                true,
                {{32, 2}}},
        RunCase{"CountMustCoverVcnRange",
                {0x11, 0x02, 0x20, 0x00},
                2,
                false,
                {{32, 2}},
                "last VCN"},
        RunCase{"LengthNibbleAboveEight",
                {0x19, 0x02, 0x20, 0x00},
                1,
                false,
                {},
                "run header"},
        RunCase{"OffsetNibbleAboveEight",
                {0x91, 0x02, 0x20, 0x00},
                1,
                false,
                {},
                "run header"},
        RunCase{"NoEndMarker",
                {0x11, 0x02, 0x20},
                1,
                false,
                {{32, 2}},
                "end marker"},
        RunCase{"RunCutShort", {0x21, 0x02}, 1, false, {}, "run length"},
        // Cluster 9000 lies past the volume's 8192 clusters: the runs end
        // there, and the decode holds only if what came before covers it.
        RunCase{"RunPastVolumeEndEndsRuns",
                {0x11, 0x02, 0x20, 0x21, 0x02, 0x08, 0x23, 0x00},
                1,
                true,
                {{32, 2}}},
        RunCase{"RunPastVolumeEndBeforeCoverageFails",
                {0x21, 0x02, 0x28, 0x23, 0x00},
                1,
                false,
                {},
                "run offset"},
        // 8193 clusters from cluster 16: the run starts inside the 8192
        // clusters and ends past them. Its length was once passed on as it
        // was, sending readers past the volume's end.
        RunCase{"RunLongerThanTheVolumeEndsRuns",
                {0x22, 0x01, 0x20, 0x10, 0x00, 0x00},
                8192,
                false,
                {},
                "run length"},
        // A hole of 2^60 clusters of 4 KiB is 2^72 bytes: every size
        // computed from it would wrap.
        RunCase{"HoleBeyondAnyByteOffsetIsRefused",
                {0x08, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00},
                (uint64_t{1} << 60) - 1,
                false,
                {},
                "run length"},
        RunCase{"LastVcnBelowFirstVcnIsRefused",
                {0x00},
                3,
                false,
                {},
                "last VCN",
                5},
        // A later piece of an attribute that maps nothing: lastVcn is one
        // below firstVcn.
        RunCase{"EmptyLaterPieceHasNoRuns", {0x00}, 4, true, {}, nullptr, 5},
        RunCase{"EmptyAttributeHasNoRuns", {0x00}, ~uint64_t{0}, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Free clusters
// -------------------------------------------------------------

struct FreeCase {
  const char* name;
  std::vector<uint8_t> bitmap;
  std::vector<Extent> extents;
  bool counted;
  uint64_t freeClusters;
};
void PrintTo(const FreeCase& c, std::ostream* os) { *os << c.name; }

class FreeClusterCount : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreeClusterCount, CountsWholeFreeBytes) {
  Arena arena;
  ExtentList list{};
  for (const Extent& e : GetParam().extents) {
    Extent* added = AppendExtent(arena, list);
    added->startCluster = e.startCluster;
    added->clusterCount = e.clusterCount;
  }
  EXPECT_EQ(CountFreeClusters(GetParam().bitmap, list), GetParam().counted);
  EXPECT_EQ(Copy(list.freeClusters), GetParam().freeClusters);
}

INSTANTIATE_TEST_SUITE_P(
    Bitmap, FreeClusterCount,
    ::testing::Values(
        FreeCase{"AllFree", {0, 0, 0, 0}, {{3, 20}}, true, 20},
        FreeCase{"AllInUse", {0xFF, 0xFF, 0xFF, 0xFF}, {{3, 20}}, true, 0},
        FreeCase{"InsideOneByte", {0b1000'0001}, {{1, 6}}, true, 6},
        FreeCase{"UsedBitInMiddleByteCostsEight",
                 {0, 0x10, 0, 0},
                 {{0, 32}},
                 true,
                 24},
        FreeCase{
            "UsedBitInFirstByteCostsItsPart", {0x80, 0, 0}, {{4, 12}}, true, 8},
        FreeCase{"UsedBitInLastByte", {0, 0x02}, {{0, 12}}, true, 8},
        FreeCase{"SecondExtentAdds",
                 {0, 0xFF, 0},
                 {{0, 8}, {8, 8}, {16, 4}},
                 true,
                 12},
        FreeCase{"ExtentPastBitmapStops", {0, 0}, {{0, 8}, {12, 8}}, false, 8},
        FreeCase{"HugeExtentDoesNotWrap",
                 {0, 0},
                 {{8, ~uint64_t{0} - 4}},
                 false,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The map of the $MFT
// ---------------------------------------------------------

TEST(MftMapTest, RecordZeroMapsBeforeExtentsAndOthersThroughThem) {
  const NtfsGeometry geometry = TestGeometry();
  MftMap map(geometry);
  EXPECT_EQ(map.RecordToSector(0), 32u);  // cluster 4 × 8 sectors
  EXPECT_FALSE(map.RecordToSector(1).has_value());
  for (Extent e : {Extent{4, 2}, Extent{100, 1}}) {
    Extent* added = AppendExtent(map.arena(), map.extents());
    *added = e;
  }
  EXPECT_EQ(map.RecordToSector(7), 32u + 7 * 2);  // last of the first extent
  EXPECT_EQ(map.RecordToSector(8), 800u);         // first of the second
  EXPECT_EQ(map.RecordToSector(11), 800u + 3 * 2);
  EXPECT_FALSE(map.RecordToSector(12).has_value());
}

// ---- Whole records
// -----------------------------------------------------------------

class RecordDecoding : public ::testing::Test {
 protected:
  // Decodes `bytes` as record 30 at sector 1000 into a fresh entry.
  DecodeResult Decode(const std::vector<uint8_t>& bytes) {
    entry_ = NtfsEntry{};
    entry_.isGenuine = 1;
    entry_.isResident = 1;
    node_ = ResultNode{};
    record_ = AsRecord(bytes);
    MemoryRecordSource source(image_, geometry_.bytesPerSector);
    AttributeListResolver lists(geometry_, source, map_, errors_);
    RecordDecoder decoder(
        geometry_, errors_, arena_, [] { return false; }, &lists);
    return decoder.DecodeFileRecord(1000, entry_, node_, record_);
  }

  std::u16string LongName() const {
    return std::u16string(View(entry_.longName));
  }
  std::u16string ShortName() const {
    return std::u16string(View(entry_.shortName));
  }
  uint64_t InfoU64(size_t offset) const {
    uint64_t value;
    std::memcpy(&value, entry_.fileNameInfo + offset, 8);
    return value;
  }

  NtfsGeometry geometry_ = TestGeometry();
  ErrorRecord errors_;
  // The volume the decoder reads further records and clusters from.
  std::vector<std::byte> image_;
  MftMap map_{geometry_};
  Arena arena_;
  NtfsEntry entry_{};
  ResultNode node_{};
  std::vector<std::byte> record_;
};

TEST_F(RecordDecoding, Win32AndDosNamesGoToTheirSlots) {
  ASSERT_TRUE(Decode(NtfsRecordBuilder(30)
                         .FileName(5, u"Long report.docx", 1)
                         .FileName(5, u"LONGRE~1.DOC", 2)
                         .Build()));
  EXPECT_EQ(LongName(), u"Long report.docx");
  EXPECT_EQ(ShortName(), u"LONGRE~1.DOC");
  EXPECT_EQ(ParentRecordOf(entry_), 5u);
  EXPECT_EQ(Copy(entry_.recordNumber), 30u);
  EXPECT_FALSE(node_.isDeleted);
}

TEST_F(RecordDecoding, Win32AndDosNameAloneIsCopiedToLongName) {
  ASSERT_TRUE(Decode(NtfsRecordBuilder(30).FileName(5, u"A.TXT", 3).Build()));
  EXPECT_EQ(LongName(), u"A.TXT");
  EXPECT_EQ(ShortName(), u"A.TXT");
}

TEST_F(RecordDecoding, RecordWithoutNameIsRefused) {
  const DecodeResult decoded =
      Decode(NtfsRecordBuilder(30, 0).StandardInformation(1, 2).Build());
  EXPECT_EQ(decoded.outcome, DecodeOutcome::kNotThisStructure);
  EXPECT_STREQ(decoded.field, "file name");
}

TEST_F(RecordDecoding, DeletedFolderFlags) {
  ASSERT_TRUE(
      Decode(NtfsRecordBuilder(30, 0x0002).FileName(5, u"gone").Build()));
  EXPECT_TRUE(node_.isDeleted);
  EXPECT_TRUE(node_.isDirectory);
  EXPECT_EQ(entry_.extents.isFolderRecord, 1);
}

TEST_F(RecordDecoding, DataSizeFillsOnlyAZeroFileNameSize) {
  const std::vector<uint8_t> runs = {0x11, 0x02, 0x40,
                                     0x00};  // 2 clusters at 64
  ASSERT_TRUE(Decode(NtfsRecordBuilder(30)
                         .FileName(5, u"a.bin", 1, /*realSize=*/0)
                         .NonResident(0x80, runs, 0, 1, 5000)
                         .Build()));
  EXPECT_EQ(InfoU64(48), 5000u);
  EXPECT_EQ(Copy(entry_.extents.totalClusters), 2u);
  EXPECT_EQ(entry_.isResident, 0);

  ASSERT_TRUE(Decode(NtfsRecordBuilder(30)
                         .FileName(5, u"a.bin", 1, /*realSize=*/4096)
                         .NonResident(0x80, runs, 0, 1, 5000)
                         .Build()));
  EXPECT_EQ(InfoU64(48), 4096u);
}

// The valid data length and the compression unit come from the $DATA
// header that maps the data from its start; compression is told by the
// attribute's flags.
TEST_F(RecordDecoding, NonResidentDataKeepsValidLengthAndCompressionUnit) {
  NtfsRecordBuilder builder(30);
  builder.FileName(5, u"packed.txt", 1, 0)
      .NonResident(0x80, {0x11, 0x10, 0x40, 0x00}, 0, 15, 60'000);
  std::vector<uint8_t> bytes = builder.Build();
  const size_t data = 0x38 + bytes[0x38 + 4];   // after the $FILE_NAME
  bytes[data + 0x0C] = 0x01;                    // flags: compressed
  bytes[data + 0x22] = 4;                       // units of 16 clusters
  testing::PutU64(bytes, data + 0x38, 40'000);  // initialized size
  ASSERT_TRUE(Decode(bytes));
  EXPECT_EQ(Copy(entry_.initializedSize), 40'000u);
  EXPECT_EQ(entry_.compressionUnitShift, 4);
  EXPECT_EQ(InfoU64(48), 60'000u);  // the real size, not the valid length

  bytes[data + 0x0C] = 0x00;  // not compressed: the unit field means nothing
  ASSERT_TRUE(Decode(bytes));
  EXPECT_EQ(entry_.compressionUnitShift, 0);
}

TEST_F(RecordDecoding, ResidentDataIsOneExtentPointingIntoTheRecord) {
  NtfsRecordBuilder builder(30);
  builder.FileName(5, u"small.txt", 1, 11)
      .Resident(0x80, {'h', 'e', 'l', 'l', 'o'});
  const size_t valueOffset = builder.lastValueOffset();
  ASSERT_TRUE(Decode(builder.Build()));
  ASSERT_EQ(Copy(entry_.extents.extentCount), 1u);
  const Extent extent = *entry_.extents.firstExtent->extent;
  EXPECT_TRUE(ExtentIsResident(&extent));
  EXPECT_FALSE(ExtentIsClusterRun(&extent));
  EXPECT_EQ(ResidentExtentSector(&extent), 1000u);  // the record's sector
  EXPECT_EQ(extent.clusterCount, valueOffset);
  EXPECT_EQ(Copy(entry_.extents.totalClusters), 1u);
  EXPECT_EQ(entry_.isResident, 1);
  EXPECT_EQ(InfoU64(48), 11u);  // $FILE_NAME's size came first
}

TEST_F(RecordDecoding, NamedStreamIsNotTheFilesData) {
  ASSERT_TRUE(
      Decode(NtfsRecordBuilder(30)
                 .FileName(5, u"a.bin")
                 .NonResident(0x80, {0x11, 0x01, 0x50, 0x00}, 0, 0, 100,
                              u"Zone.Identifier")
                 .NonResident(0x80, {0x11, 0x02, 0x40, 0x00}, 0, 1, 5000)
                 .Build()));
  ASSERT_EQ(Copy(entry_.extents.extentCount), 1u);
  EXPECT_EQ(Copy(entry_.extents.firstExtent->extent->startCluster), 64u);
}

TEST_F(RecordDecoding, StandardInformationTimesAreShown) {
  ASSERT_TRUE(Decode(NtfsRecordBuilder(30)
                         .StandardInformation(111, 222)
                         .FileName(5, u"a.txt", 1, 0, 0, /*time=*/999)
                         .Build()));
  EXPECT_EQ(InfoU64(8), 111u);   // creation
  EXPECT_EQ(InfoU64(16), 222u);  // modification
}

TEST_F(RecordDecoding, ExtensionRecordIsNotAFileOfItsOwn) {
  const DecodeResult decoded = Decode(
      NtfsRecordBuilder(31).BaseRecord(30).FileName(5, u"part.bin").Build());
  EXPECT_EQ(decoded.outcome, DecodeOutcome::kNotThisStructure);
  EXPECT_STREQ(decoded.field, "base record reference");
}

// A record damaged in one place, and the field its refusal names.
struct DamagedRecordCase {
  const char* name;
  std::vector<uint8_t> bytes;
  DecodeOutcome outcome;
  const char* field;
};
void PrintTo(const DamagedRecordCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> WithU16(std::vector<uint8_t> bytes, size_t offset,
                             uint16_t value) {
  testing::PutU16(bytes, offset, value);
  return bytes;
}

// The $FILE_NAME attribute's header starts at the builder's first attribute.
constexpr size_t kFileNameAt = NtfsRecordBuilder::kFirstAttributeOffset;

class DamagedRecord : public RecordDecoding,
                      public ::testing::WithParamInterface<DamagedRecordCase> {
};

TEST_P(DamagedRecord, IsRefusedNamingTheField) {
  const DecodeResult decoded = Decode(GetParam().bytes);
  EXPECT_EQ(decoded.outcome, GetParam().outcome);
  EXPECT_STREQ(decoded.field, GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecord,
    ::testing::Values(
        // A zero attribute length would hold the walk in place.
        DamagedRecordCase{"ZeroAttributeLength",
                          NtfsRecordBuilder(30)
                              .FileName(5, u"a.txt")
                              .Raw({0x80, 0, 0, 0, 0, 0, 0, 0})
                              .Build(),
                          DecodeOutcome::kCorrupt, "attribute length"},
        DamagedRecordCase{
            "RunLengthFieldOverLong",
            NtfsRecordBuilder(30)
                .FileName(5, u"a.txt")
                .NonResident(0x80, {0x1F, 0x02, 0x40, 0x00}, 0, 1, 5000)
                .Build(),
            DecodeOutcome::kCorrupt, "run header"},
        DamagedRecordCase{
            "FileNameValuePastTheRecord",
            WithU16(NtfsRecordBuilder(30).FileName(5, u"a.txt").Build(),
                    kFileNameAt + 0x14, 0x3C0),
            DecodeOutcome::kCorrupt, "file name value offset"},
        DamagedRecordCase{
            "InUseBeforeTheAttributes",
            WithU16(NtfsRecordBuilder(30).FileName(5, u"a.txt").Build(), 0x18,
                    0x20),
            DecodeOutcome::kCorrupt, "bytes in use"},
        DamagedRecordCase{
            "RunsPastTheVolume",
            NtfsRecordBuilder(30)
                .FileName(5, u"a.txt")
                .NonResident(0x80, {0x21, 0x02, 0x00, 0x30, 0x00}, 0, 1, 5000)
                .Build(),
            DecodeOutcome::kCorrupt, "run offset"},
        DamagedRecordCase{"ZeroedSlot", std::vector<uint8_t>(1024, 0),
                          DecodeOutcome::kNotThisStructure, "signature"}),
    [](const auto& info) { return std::string(info.param.name); });

// An attribute list whose $DATA lives in another record, read from a small
// image: records 30 (base) and 31 (extension) of an $MFT at cluster 4.
TEST_F(RecordDecoding, AttributeListBringsDataFromExtensionRecord) {
  Extent* mftExtent = AppendExtent(map_.arena(), map_.extents());
  *mftExtent = Extent{4, 16};  // records 0..63

  NtfsRecordBuilder base(30);
  base.AttributeList({{0x30, 30},
                      {0x80, 31, 0},
                      {0x80, 31, 0},  // a second piece in the same record
                      {0x80, 32, 0, u"stream"}})
      .FileName(5, u"big.bin");
  const std::vector<uint8_t> baseBytes = base.Build();
  const std::vector<uint8_t> extension =
      NtfsRecordBuilder(31)
          .BaseRecord(30)
          .NonResident(0x80, {0x11, 0x03, 0x40, 0x11, 0x02, 0x10, 0x00}, 0, 4,
                       20000)
          .Build();

  std::vector<uint8_t> image(64 * 4096, 0);
  std::copy(baseBytes.begin(), baseBytes.end(),
            image.begin() + (32 + 30 * 2) * 512);
  std::copy(extension.begin(), extension.end(),
            image.begin() + (32 + 31 * 2) * 512);
  image_ = AsRecord(image);

  ASSERT_TRUE(Decode(baseBytes));
  EXPECT_EQ(LongName(), u"big.bin");
  EXPECT_EQ(entry_.hasFileName, 1);
  ASSERT_EQ(Copy(entry_.extents.extentCount), 2u);  // read once, not twice
  EXPECT_EQ(Copy(entry_.extents.firstExtent->extent->startCluster), 64u);
  EXPECT_EQ(Copy(entry_.extents.lastExtent->extent->startCluster), 80u);
  EXPECT_EQ(Copy(entry_.extents.totalClusters), 5u);
  EXPECT_EQ(InfoU64(48), 20000u);
}

// A list too long for its record lives in clusters of its own: the decoder
// reads them through its record source (here cluster 48 of a volume in
// memory) and follows the list into the extension record.
TEST_F(RecordDecoding, NonResidentAttributeListIsReadFromItsClusters) {
  Extent* mftExtent = AppendExtent(map_.arena(), map_.extents());
  *mftExtent = Extent{4, 16};  // records 0..63
  const std::vector<uint8_t> list =
      NtfsRecordBuilder::AttributeListValue({{0x30, 30}, {0x80, 31, 0}});
  const std::vector<uint8_t> baseBytes =
      NtfsRecordBuilder(30)
          .NonResident(0x20, {0x11, 0x01, 0x30, 0x00}, 0, 0, list.size())
          .FileName(5, u"listed.bin")
          .Build();
  const std::vector<uint8_t> extension =
      NtfsRecordBuilder(31)
          .BaseRecord(30)
          .NonResident(0x80, {0x11, 0x02, 0x28, 0x00}, 0, 1, 5000)
          .Build();
  std::vector<uint8_t> image(64 * 4096, 0);
  std::copy(list.begin(), list.end(), image.begin() + 48 * 4096);
  std::copy(extension.begin(), extension.end(),
            image.begin() + (32 + 31 * 2) * 512);
  image_ = AsRecord(image);

  ASSERT_TRUE(Decode(baseBytes));
  EXPECT_EQ(LongName(), u"listed.bin");
  ASSERT_EQ(Copy(entry_.extents.extentCount), 1u);
  EXPECT_EQ(Copy(entry_.extents.firstExtent->extent->startCluster), 40u);
  EXPECT_EQ(Copy(entry_.extents.totalClusters), 2u);

  // The same list with its cluster beyond the volume in memory: the list
  // cannot be read, and the record with it fails.
  image_.resize(40 * 4096);
  EXPECT_FALSE(Decode(baseBytes));
}

TEST(AttributeListParse, EndsAtDamage) {
  std::vector<uint8_t> bytes(96, 0);
  testing::PutU32(bytes, 0, 0x30);   // type
  testing::PutU16(bytes, 4, 32);     // length
  testing::PutU64(bytes, 16, 7);     // reference
  testing::PutU32(bytes, 32, 0x80);  // type
  testing::PutU16(bytes, 36, 0);     // length 0: cannot be walked past
  EXPECT_EQ(ParseAttributeList(AsRecord(bytes)).size(), 1u);
  testing::PutU16(bytes, 36, 200);  // runs past the list
  EXPECT_EQ(ParseAttributeList(AsRecord(bytes)).size(), 1u);
}

}  // namespace
}  // namespace undel::ntfs
