// NTFS attribute headers and the walk over a record's attributes.
#ifndef UNDELEX_ENGINE_NTFS_ATTRIBUTE_H_
#define UNDELEX_ENGINE_NTFS_ATTRIBUTE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/decode_result.h"
#include "interfaces/entry_fields.h"

namespace undel::ntfs {

enum AttributeType : uint32_t {
  kStandardInformation = 0x10,
  kAttributeList = 0x20,
  kFileName = 0x30,
  kData = 0x80,
  kEndMarker = 0xFFFFFFFF,
};

// The decoders look at the first 64 bytes of every attribute (the whole
// non-resident header); an attribute closer than that to the record's end
// is not decoded.
inline constexpr size_t kAttributeHeaderSize = 64;

// Attribute flags: any bit of the low byte names a compression method, of
// which LZNT1 (1) is the only one NTFS has.
inline constexpr uint16_t kAttributeCompressionMask = 0x00FF;

struct AttributeHeader {
  uint32_t type = 0;
  uint32_t length = 0;
  bool nonResident = false;
  uint8_t nameLength = 0;
  uint16_t flags = 0;
  // Resident attributes.
  uint32_t valueLength = 0;
  uint16_t valueOffset = 0;
  // Non-resident attributes.
  uint64_t firstVcn = 0;
  uint64_t lastVcn = 0;
  uint16_t runsOffset = 0;
  // Compression unit as a power of two of clusters (0: not compressed).
  uint8_t compressionUnit = 0;
  uint64_t allocatedSize = 0;
  uint64_t realSize = 0;
  uint64_t initializedSize = 0;
};

// True for the type values that end a record's attributes: 0xFFFFFFFF, or
// any type whose low byte is zero.
inline bool EndsAttributes(uint32_t type) {
  return type == kEndMarker || (type & 0xFF) == 0;
}

// Reads the type at `position`; nullopt when it does not fit.
std::optional<uint32_t> AttributeTypeAt(std::span<const std::byte> record,
                                        size_t position);

// Reads the 64-byte header at `position`; corrupt ("attribute header") when
// it does not fit in the record.
Decoded<AttributeHeader> ReadAttributeHeader(std::span<const std::byte> record,
                                             size_t position);

// The runs of the non-resident attribute at `position` whose header is
// `header`: from the runs' position to the end of the attribute, cut at the
// end of the record. nullopt when the runs' offset lies outside both.
std::optional<std::span<const std::byte>> RunsOf(
    std::span<const std::byte> record, size_t position,
    const AttributeHeader& header);

// Layout of the $FILE_NAME value. Its first 64 bytes are the block an
// NtfsEntry keeps as they are; their offsets are written once, in
// interfaces/entry_fields.h, for the engine and its callers alike.
inline constexpr size_t kFileNameParentOffset = file_name_info::kParentOffset;
inline constexpr size_t kFileNameCreatedOffset = file_name_info::kCreatedOffset;
inline constexpr size_t kFileNameModifiedOffset =
    file_name_info::kModifiedOffset;
inline constexpr size_t kFileNameChangedOffset = file_name_info::kChangedOffset;
inline constexpr size_t kFileNameAccessedOffset =
    file_name_info::kAccessedOffset;
inline constexpr size_t kFileNameAllocatedSizeOffset =
    file_name_info::kAllocatedSizeOffset;
inline constexpr size_t kFileNameRealSizeOffset =
    file_name_info::kRealSizeOffset;
inline constexpr size_t kFileNameInfoSize = file_name_info::kSize;
static_assert(kFileNameInfoSize == 64);
// Then the name: its length in UTF-16 units, its namespace, the units.
inline constexpr size_t kFileNameLengthOffset = 64;
inline constexpr size_t kFileNameSpaceOffset = 65;
inline constexpr size_t kFileNameNameOffset = 66;
inline constexpr uint64_t kRecordNumberMask = 0x0000FFFFFFFFFFFF;

enum NameSpace : uint8_t { kPosix = 0, kWin32 = 1, kDos = 2, kWin32AndDos = 3 };

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_ATTRIBUTE_H_
