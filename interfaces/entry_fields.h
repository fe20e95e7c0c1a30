// The on-disk bytes an entry record carries as they are, and the one way to
// read their fields: the first 64 bytes of an NTFS $FILE_NAME value
// (NtfsEntry::fileNameInfo) and the 32-byte FAT directory entry
// (FatEntry::dirEntry). GetpFileAttr hands these blocks out as an entry's
// metadata; the engine, the display code and the console all read them
// through this header, so every offset is written once.
//
// An exFAT entry needs nothing of this: the engine decodes its entry set into
// the ExfatEntry fields.
//
// C++ only (records.h beside it is the C header). Fields are read as
// little-endian; every offset is checked against the block's fixed size when
// the code is compiled, and no buffer is cast to a struct.
#ifndef UNDELEX_INTERFACES_ENTRY_FIELDS_H_
#define UNDELEX_INTERFACES_ENTRY_FIELDS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "interfaces/records.h"

namespace undel {

// Offsets in the first 64 bytes of an NTFS $FILE_NAME value. Times count
// 100 ns units since 1601-01-01 UTC; the size fields hold the $DATA sizes
// when the engine knows them.
namespace file_name_info {
inline constexpr size_t kSize = sizeof(NtfsEntry::fileNameInfo);
inline constexpr size_t kParentOffset = 0;
inline constexpr size_t kCreatedOffset = 8;
inline constexpr size_t kModifiedOffset = 16;
inline constexpr size_t kChangedOffset = 24;  // the record's last change
inline constexpr size_t kAccessedOffset = 32;
inline constexpr size_t kAllocatedSizeOffset = 40;
inline constexpr size_t kRealSizeOffset = 48;
inline constexpr size_t kAttributesOffset = 56;  // the file attribute flags
}  // namespace file_name_info

// Offsets in a 32-byte FAT directory entry. Dates and times are FAT date and
// time words of local time (engine/fat/dos_date_time.h).
namespace dir_entry {
inline constexpr size_t kSize = sizeof(FatEntry::dirEntry);
inline constexpr size_t kNameOffset = 0x00;
inline constexpr size_t kNameLength = 11;  // 8 base name + 3 extension
inline constexpr size_t kAttributesOffset = 0x0B;
inline constexpr size_t kCaseFlagsOffset = 0x0C;
inline constexpr size_t kCreateTenMsOffset = 0x0D;  // 10 ms units, 0..199
inline constexpr size_t kCreateTimeOffset = 0x0E;
inline constexpr size_t kCreateDateOffset = 0x10;
inline constexpr size_t kAccessDateOffset = 0x12;
inline constexpr size_t kClusterHighOffset = 0x14;
inline constexpr size_t kWriteTimeOffset = 0x16;
inline constexpr size_t kWriteDateOffset = 0x18;
inline constexpr size_t kClusterLowOffset = 0x1A;
inline constexpr size_t kSizeOffset = 0x1C;
}  // namespace dir_entry

// The little-endian `Value` at `kOffset` of a fixed-size block of bytes
// (uint8_t or std::byte). An offset that does not leave room for the value
// inside the block does not compile.
template <typename Value, size_t kOffset, typename Byte, size_t kBlockSize>
inline Value LoadLe(std::span<const Byte, kBlockSize> block) {
  static_assert(std::is_unsigned_v<Value> && sizeof(Value) <= 8);
  static_assert(sizeof(Byte) == 1);
  static_assert(kOffset <= kBlockSize && sizeof(Value) <= kBlockSize - kOffset,
                "field outside its block");
  if constexpr (std::endian::native == std::endian::little) {
    // One load, as engine/bytes.h reads: the FAT walk decodes every
    // directory entry of a volume through here.
    Value loaded;
    std::memcpy(&loaded, block.data() + kOffset, sizeof loaded);
    return loaded;
  }
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(Value); ++i) {
    value |= uint64_t{static_cast<uint8_t>(block[kOffset + i])} << (8 * i);
  }
  return static_cast<Value>(value);
}

// The fields of NtfsEntry::fileNameInfo.
struct FileNameInfoFields {
  uint64_t created = 0;
  uint64_t modified = 0;
  uint64_t changed = 0;
  uint64_t accessed = 0;
  uint64_t allocatedSize = 0;
  uint64_t realSize = 0;
  uint32_t attributes = 0;
};

inline FileNameInfoFields ReadFileNameInfo(
    std::span<const uint8_t, file_name_info::kSize> block) {
  namespace at = file_name_info;
  FileNameInfoFields fields;
  fields.created = LoadLe<uint64_t, at::kCreatedOffset>(block);
  fields.modified = LoadLe<uint64_t, at::kModifiedOffset>(block);
  fields.changed = LoadLe<uint64_t, at::kChangedOffset>(block);
  fields.accessed = LoadLe<uint64_t, at::kAccessedOffset>(block);
  fields.allocatedSize = LoadLe<uint64_t, at::kAllocatedSizeOffset>(block);
  fields.realSize = LoadLe<uint64_t, at::kRealSizeOffset>(block);
  fields.attributes = LoadLe<uint32_t, at::kAttributesOffset>(block);
  return fields;
}

inline FileNameInfoFields ReadFileNameInfo(const NtfsEntry& entry) {
  return ReadFileNameInfo(
      std::span<const uint8_t, file_name_info::kSize>(entry.fileNameInfo));
}

// The fields of NtfsEntry::fileNameInfo from the block GetpFileAttr hands
// out for an NTFS entry (it lies inside a byte-packed record, so it is
// copied out first).
inline FileNameInfoFields ReadFileNameInfoAt(const void* rawMetadata) {
  uint8_t block[file_name_info::kSize];
  std::memcpy(block, rawMetadata, sizeof block);
  return ReadFileNameInfo(block);
}

// The fields of a FAT directory entry but its name.
struct DirEntryFields {
  uint8_t attributes = 0;
  uint8_t caseFlags = 0;
  uint8_t createTenMs = 0;
  uint16_t createTime = 0;
  uint16_t createDate = 0;
  uint16_t accessDate = 0;
  uint16_t firstClusterHigh = 0;  // FAT32 only; 0 on FAT12 and FAT16
  uint16_t writeTime = 0;
  uint16_t writeDate = 0;
  uint16_t firstClusterLow = 0;
  uint32_t size = 0;

  uint32_t firstCluster() const {
    return (uint32_t{firstClusterHigh} << 16) | firstClusterLow;
  }
};

template <typename Byte>
DirEntryFields ReadDirEntryOf(std::span<const Byte, dir_entry::kSize> block) {
  namespace at = dir_entry;
  DirEntryFields fields;
  fields.attributes = LoadLe<uint8_t, at::kAttributesOffset>(block);
  fields.caseFlags = LoadLe<uint8_t, at::kCaseFlagsOffset>(block);
  fields.createTenMs = LoadLe<uint8_t, at::kCreateTenMsOffset>(block);
  fields.createTime = LoadLe<uint16_t, at::kCreateTimeOffset>(block);
  fields.createDate = LoadLe<uint16_t, at::kCreateDateOffset>(block);
  fields.accessDate = LoadLe<uint16_t, at::kAccessDateOffset>(block);
  fields.firstClusterHigh = LoadLe<uint16_t, at::kClusterHighOffset>(block);
  fields.writeTime = LoadLe<uint16_t, at::kWriteTimeOffset>(block);
  fields.writeDate = LoadLe<uint16_t, at::kWriteDateOffset>(block);
  fields.firstClusterLow = LoadLe<uint16_t, at::kClusterLowOffset>(block);
  fields.size = LoadLe<uint32_t, at::kSizeOffset>(block);
  return fields;
}

inline DirEntryFields ReadDirEntry(
    std::span<const uint8_t, dir_entry::kSize> block) {
  return ReadDirEntryOf(block);
}
inline DirEntryFields ReadDirEntry(
    std::span<const std::byte, dir_entry::kSize> block) {
  return ReadDirEntryOf(block);
}

inline DirEntryFields ReadDirEntry(const FatEntry& entry) {
  return ReadDirEntry(
      std::span<const uint8_t, dir_entry::kSize>(entry.dirEntry));
}

// The fields of the block GetpFileAttr hands out for a FAT entry (copied out
// of its byte-packed record first).
inline DirEntryFields ReadDirEntryAt(const void* rawMetadata) {
  uint8_t block[dir_entry::kSize];
  std::memcpy(block, rawMetadata, sizeof block);
  return ReadDirEntry(block);
}

}  // namespace undel

#endif  // UNDELEX_INTERFACES_ENTRY_FIELDS_H_
