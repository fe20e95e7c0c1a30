/*
 * Decodes NTFS attribute headers out of a record's bytes. The common fields come first, and the
 * bytes from offset 16 are read as either the resident or the non-resident layout, chosen by the
 * non-resident byte. RunsOf uses a decoded header to find the runs, clamped to both the attribute
 * and the record.
 */
#include "engine/ntfs/attribute.h"

#include <algorithm>

#include "engine/bytes.h"

namespace undel::ntfs {
namespace {

constexpr size_t kTypeOffset = 0;
constexpr size_t kLengthOffset = 4;
constexpr size_t kNonResidentOffset = 8;
constexpr size_t kNameLengthOffset = 9;
constexpr size_t kFlagsOffset = 12;
constexpr size_t kValueLengthOffset = 16;
constexpr size_t kValueOffsetOffset = 20;
// Offset 16 is shared with kValueLengthOffset, as the two layouts overlay each other.
constexpr size_t kFirstVcnOffset = 16;
constexpr size_t kLastVcnOffset = 24;
constexpr size_t kRunsOffsetOffset = 32;
constexpr size_t kCompressionUnitOffset = 34;
constexpr size_t kAllocatedSizeOffset = 40;
constexpr size_t kRealSizeOffset = 48;
constexpr size_t kInitializedSizeOffset = 56;

}  // namespace

std::optional<uint32_t> AttributeTypeAt(std::span<const std::byte> record,
                                        size_t position) {
  return LeReader(record).U32(position + kTypeOffset);
}

Decoded<AttributeHeader> ReadAttributeHeader(std::span<const std::byte> record,
                                             size_t position) {
  const std::optional<std::span<const std::byte>> bytes =
      LeReader(record).Slice(position, kAttributeHeaderSize);
  if (!bytes) return DecodeResult::Corrupt("attribute header");
  // The largest read, 8 bytes at 56, ends exactly at 64, so every optional below holds a value.
  const LeReader reader(*bytes);
  AttributeHeader header;
  header.type = *reader.U32(kTypeOffset);
  header.length = *reader.U32(kLengthOffset);
  header.nonResident = *reader.U8(kNonResidentOffset) != 0;
  header.nameLength = *reader.U8(kNameLengthOffset);
  header.flags = *reader.U16(kFlagsOffset);
  if (header.nonResident) {
    header.firstVcn = *reader.U64(kFirstVcnOffset);
    header.lastVcn = *reader.U64(kLastVcnOffset);
    header.runsOffset = *reader.U16(kRunsOffsetOffset);
    // The field is two bytes wide; only its low byte is ever set.
    const uint16_t unit = *reader.U16(kCompressionUnitOffset);
    // A stored 0x0104 would be clamped to 255.
    header.compressionUnit = unit > UINT8_MAX ? UINT8_MAX : uint8_t(unit);
    header.allocatedSize = *reader.U64(kAllocatedSizeOffset);
    header.realSize = *reader.U64(kRealSizeOffset);
    header.initializedSize = *reader.U64(kInitializedSizeOffset);
  } else {
    header.valueLength = *reader.U32(kValueLengthOffset);
    header.valueOffset = *reader.U16(kValueOffsetOffset);
  }
  return header;
}

std::optional<std::span<const std::byte>> RunsOf(
    std::span<const std::byte> record, size_t position,
    const AttributeHeader& header) {
  // This check keeps `header.length - header.runsOffset` below from wrapping around.
  if (header.runsOffset > header.length) return std::nullopt;
  const size_t runsPosition = position + header.runsOffset;
  if (runsPosition >= record.size()) return std::nullopt;
  // With length 0x48, runsOffset 0x40 and only 4 record bytes left, the span is 4 bytes long
  // rather than 8.
  const size_t space = std::min<size_t>(header.length - header.runsOffset,
                                        record.size() - runsPosition);
  return record.subspan(runsPosition, space);
}

}  // namespace undel::ntfs
