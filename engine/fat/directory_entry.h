// The 32-byte FAT directory entry: its fields, the two dot entries that
// begin every folder, and the plausibility check for entries found after
// the end of a directory.
#ifndef UNDELEX_ENGINE_FAT_DIRECTORY_ENTRY_H_
#define UNDELEX_ENGINE_FAT_DIRECTORY_ENTRY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/fat/boot_sector.h"

namespace undel::fat {

inline constexpr size_t kDirEntrySize = 32;

// Attribute bits and values.
inline constexpr uint8_t kAttrFolder = 0x10;
inline constexpr uint8_t kAttrVolumeLabel = 0x08;    // the whole byte
inline constexpr uint8_t kAttrLongNamePiece = 0x0F;  // the whole byte
inline constexpr uint8_t kAttrReservedBits = 0x40 | 0x80;
// First byte of a deleted entry.
inline constexpr uint8_t kDeletedMark = 0xE5;

struct DirectoryEntry {
  std::array<std::byte, kDirEntrySize> raw{};  // as on disk
  uint8_t firstByte = 0;
  uint8_t attributes = 0;     // 0x0B
  uint8_t caseFlags = 0;      // 0x0C, reserved
  uint8_t createTenMs = 0;    // 0x0D, creation time in 10 ms units
  uint16_t createTime = 0;    // 0x0E
  uint16_t createDate = 0;    // 0x10
  uint16_t accessDate = 0;    // 0x12
  uint16_t writeTime = 0;     // 0x16
  uint16_t writeDate = 0;     // 0x18
  uint32_t firstCluster = 0;  // 0x14 (high word) and 0x1A (low word)
  uint32_t size = 0;          // 0x1C

  bool isDeleted() const { return firstByte == kDeletedMark; }
  bool isFolder() const { return (attributes & kAttrFolder) != 0; }
  bool isVolumeLabel() const { return attributes == kAttrVolumeLabel; }
  bool isLongNamePiece() const { return attributes == kAttrLongNamePiece; }
  bool hasReservedBits() const { return (attributes & kAttrReservedBits) != 0; }
};

DirectoryEntry DecodeDirectoryEntry(
    std::span<const std::byte, kDirEntrySize> bytes);

// True when the first 8 bytes are all zero: the entry marks the end of the
// directory.
bool IsEndMarker(std::span<const std::byte, kDirEntrySize> bytes);

// Sets the first-cluster words of a raw entry.
void SetFirstCluster(std::span<std::byte, kDirEntrySize> bytes,
                     uint32_t cluster);

// True when the bytes of a folder's first cluster begin with the "." and
// ".." entries: both of size 0, with the folder bit, named "." and ".."
// once the blanks are trimmed. The clusters they name are not checked.
bool HasDotEntries(std::span<const std::byte> cluster);

// The checks a leftover entry (one found after the end marker, or by the
// deep pass) must pass before its names are looked at: no blank first byte,
// no NUL, backspace, tab, line feed or carriage return in the name, a valid
// first cluster, creation hundredths below 100, valid creation, write and
// access dates and creation and write times, a size below the data area, no
// bits but the two lower-case marks in byte 0x0C and no reserved attribute
// bits.
bool IsPlausibleLeftover(const DirectoryEntry& entry,
                         const FatGeometry& geometry);

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_DIRECTORY_ENTRY_H_
