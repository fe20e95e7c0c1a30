// The readers of the raw blocks an entry record carries: each field at the
// offset the on-disk format documents, little-endian, whatever the bytes
// around it hold.
#include "interfaces/entry_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "tests/byte_builder.h"

namespace undel {
namespace {

using testing::PutU16;
using testing::PutU32;
using testing::PutU64;
using testing::PutU8;

// Every byte set, so that a field read one byte off shows.
std::vector<uint8_t> Filled(size_t size) {
  return std::vector<uint8_t>(size, 0xA5);
}

TEST(EntryFields, FileNameInfoFieldsAtTheirDocumentedOffsets) {
  std::vector<uint8_t> bytes = Filled(64);
  PutU64(bytes, 8, 0x01D7'5C4E'1111'2222);   // creation time
  PutU64(bytes, 16, 0x01D7'5C4E'3333'4444);  // modification time
  PutU64(bytes, 24, 0x01D7'5C4E'5555'6666);  // record change time
  PutU64(bytes, 32, 0x01D7'5C4E'7777'8888);  // access time
  PutU64(bytes, 40, 8192);                   // allocated size
  PutU64(bytes, 48, 5000);                   // real size
  PutU32(bytes, 56, 0x20);                   // attributes: archive
  NtfsEntry entry{};
  std::memcpy(entry.fileNameInfo, bytes.data(), bytes.size());

  for (const FileNameInfoFields& fields :
       {ReadFileNameInfo(entry), ReadFileNameInfoAt(entry.fileNameInfo)}) {
    EXPECT_EQ(fields.created, 0x01D7'5C4E'1111'2222u);
    EXPECT_EQ(fields.modified, 0x01D7'5C4E'3333'4444u);
    EXPECT_EQ(fields.changed, 0x01D7'5C4E'5555'6666u);
    EXPECT_EQ(fields.accessed, 0x01D7'5C4E'7777'8888u);
    EXPECT_EQ(fields.allocatedSize, 8192u);
    EXPECT_EQ(fields.realSize, 5000u);
    EXPECT_EQ(fields.attributes, 0x20u);
  }
}

TEST(EntryFields, DirEntryFieldsAtTheirDocumentedOffsets) {
  std::vector<uint8_t> bytes = Filled(32);
  PutU8(bytes, 0x0B, 0x10);          // attributes: folder
  PutU8(bytes, 0x0C, 0x18);          // case flags
  PutU8(bytes, 0x0D, 199);           // creation 10 ms units
  PutU16(bytes, 0x0E, 0xA2A8);       // creation time 20:21:16
  PutU16(bytes, 0x10, 0x52C8);       // creation date 2021-06-08
  PutU16(bytes, 0x12, 0x52C9);       // access date 2021-06-09
  PutU16(bytes, 0x14, 0x0012);       // first cluster, high word
  PutU16(bytes, 0x16, 0xA22A);       // write time 20:17:20
  PutU16(bytes, 0x18, 0x52CA);       // write date 2021-06-10
  PutU16(bytes, 0x1A, 0x3456);       // first cluster, low word
  PutU32(bytes, 0x1C, 0xFFFF'FFFE);  // size
  FatEntry entry{};
  std::memcpy(entry.dirEntry, bytes.data(), bytes.size());
  std::array<std::byte, 32> asBytes;
  std::memcpy(asBytes.data(), bytes.data(), bytes.size());

  for (const DirEntryFields& fields :
       {ReadDirEntry(entry), ReadDirEntryAt(entry.dirEntry),
        ReadDirEntry(asBytes)}) {
    EXPECT_EQ(fields.attributes, 0x10);
    EXPECT_EQ(fields.caseFlags, 0x18);
    EXPECT_EQ(fields.createTenMs, 199);
    EXPECT_EQ(fields.createTime, 0xA2A8);
    EXPECT_EQ(fields.createDate, 0x52C8);
    EXPECT_EQ(fields.accessDate, 0x52C9);
    EXPECT_EQ(fields.firstClusterHigh, 0x0012);
    EXPECT_EQ(fields.writeTime, 0xA22A);
    EXPECT_EQ(fields.writeDate, 0x52CA);
    EXPECT_EQ(fields.firstClusterLow, 0x3456);
    EXPECT_EQ(fields.firstCluster(), 0x0012'3456u);
    EXPECT_EQ(fields.size, 0xFFFF'FFFEu);
  }
}

}  // namespace
}  // namespace undel
