/*
 * Walks the bytes of an attribute list one entry at a time, copying each entry's type, name
 * length, first VCN and masked record number into a vector in list order; each step advances by
 * the entry's own length field.
 */
#include "engine/ntfs/attribute_list.h"

#include "engine/bytes.h"
#include "engine/ntfs/attribute.h"

namespace undel::ntfs {
namespace {

constexpr size_t kTypeOffset = 0;
constexpr size_t kLengthOffset = 4;
constexpr size_t kNameLengthOffset = 6;
constexpr size_t kFirstVcnOffset = 8;
constexpr size_t kReferenceOffset = 16;
// Type, length, name length and offset, first VCN, reference, id.
constexpr size_t kSmallestEntry = 26;

}  // namespace

std::vector<AttributeListEntry> ParseAttributeList(
    std::span<const std::byte> contents) {
  const LeReader reader(contents);
  std::vector<AttributeListEntry> entries;
  size_t position = 0;
  // Each entry needs the 26 bytes checked here, so every field read below is dereferenced without
  // a further test.
  while (reader.Contains(position, kSmallestEntry)) {
    const uint32_t type = *reader.U32(position + kTypeOffset);
    if (EndsAttributes(type)) break;
    const uint16_t length = *reader.U16(position + kLengthOffset);
    if (length < kSmallestEntry || !reader.Contains(position, length)) break;
    AttributeListEntry entry;
    entry.type = type;
    entry.nameLength = *reader.U8(position + kNameLengthOffset);
    entry.firstVcn = *reader.U64(position + kFirstVcnOffset);
    entry.recordNumber =
        *reader.U64(position + kReferenceOffset) & kRecordNumberMask;
    entries.push_back(entry);
    position += length;
  }
  return entries;
}

}  // namespace undel::ntfs
