// The entries of an $ATTRIBUTE_LIST: where each attribute of a file lives
// when its attributes do not fit in one record.
#ifndef UNDELEX_ENGINE_NTFS_ATTRIBUTE_LIST_H_
#define UNDELEX_ENGINE_NTFS_ATTRIBUTE_LIST_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace undel::ntfs {

struct AttributeListEntry {
  uint32_t type = 0;
  uint8_t nameLength = 0;
  uint64_t firstVcn = 0;
  uint64_t recordNumber = 0;  // low 48 bits of the record reference
};

// The entries in list order. The list ends at an entry whose type ends
// attributes, at the end of the bytes, or at an entry whose length is too
// small to hold an entry or runs past the bytes (a damaged list is read up
// to the damage, and a zero length cannot hold the walk in place).
std::vector<AttributeListEntry> ParseAttributeList(
    std::span<const std::byte> contents);

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_ATTRIBUTE_LIST_H_
