// The 32-byte FAT directory entry: its fields, the two dot entries that
// begin every folder, and the plausibility check for entries found after
// the end of a directory.
#ifndef UNDELEX_ENGINE_FAT_DIRECTORY_ENTRY_H_
#define UNDELEX_ENGINE_FAT_DIRECTORY_ENTRY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/decode_result.h"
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

// Sets the creation and the write time of a raw entry to `date` and `time`
// (FAT words): what the entries the scan makes up for its own folders carry.
void SetCreateAndWriteTimes(std::span<std::byte, kDirEntrySize> bytes,
                            uint16_t date, uint16_t time);

// Parsed when the bytes of a folder's first cluster begin with the "." and
// ".." entries: named "." and ".." once the blanks are trimmed, with the
// folder bit, of size 0. Otherwise no folder's first cluster, naming the
// field of the first entry that differs ("name", "attributes", "size"), or
// "cluster size" for fewer than two entries' bytes. The clusters they name
// are not checked.
DecodeResult HasDotEntries(std::span<const std::byte> cluster);

// How much an entry found outside the trusted part of a directory must
// prove before it is taken.
enum class EntryEvidence {
  // In a cluster that begins with valid "." and ".." entries, before its end
  // marker: an entry of a folder known to be one, checked like any deleted
  // entry (names, attribute bits, a first cluster for its extents).
  kFolderEntry,
  // After an end marker: a leftover, which must pass IsPlausibleLeftover.
  kLeftover,
  // In a cluster that begins no folder: most such clusters hold file data,
  // so a leftover there also needs dates that are not after the scan.
  kStray,
};

// The checks a leftover entry (one found after the end marker, or by the
// deep pass) must pass before its names are looked at, each field against
// the range the format documents (Windows, the Linux kernel, mtools and
// cameras all stay within it): no blank first byte, no NUL, backspace, tab,
// line feed or carriage return in the name, a valid first cluster, creation
// 10 ms units 0 to 199, a valid write date and time, creation date and time
// and access date valid or 0 (the format makes them optional, and cameras
// leave them 0), a size below the data area, no bits but the two lower-case
// marks in byte 0x0C and no reserved attribute bits. With `latestDate` (a
// FAT date word), no date may come after it. Parsed when it passes; else
// not an entry, naming the field: "name", "first cluster", "creation
// hundredths", "write date", "write time", "creation date", "access date",
// "creation time", "size", "case flags" or "attributes".
DecodeResult IsPlausibleLeftover(
    const DirectoryEntry& entry, const FatGeometry& geometry,
    std::optional<uint16_t> latestDate = std::nullopt);

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_DIRECTORY_ENTRY_H_
