// The decoder of exFAT directory entry sets: a File entry (0x85), its Stream
// Extension (0xC0) and File Name entries (0xC1), live or deleted (a deleted
// set has the in-use bit 0x80 of each entry's type cleared: 0x05, 0x40,
// 0x41). It does no I/O: it takes the directory bytes from the set's first
// entry on, up to the end of what was read.
#ifndef UNDELEX_ENGINE_EXFAT_ENTRY_SET_H_
#define UNDELEX_ENGINE_EXFAT_ENTRY_SET_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace undel::exfat {

inline constexpr size_t kDirEntrySize = 32;
inline constexpr uint8_t kInUseBit = 0x80;
inline constexpr uint8_t kFileEntryType = 0x85;
inline constexpr uint8_t kStreamEntryType = 0xC0;
inline constexpr uint8_t kFileNameEntryType = 0xC1;
inline constexpr uint8_t kBitmapEntryType = 0x81;
inline constexpr uint8_t kEndOfDirectory = 0x00;
inline constexpr uint16_t kDirectoryAttribute = 0x10;
inline constexpr uint8_t kAllocationPossibleFlag = 0x01;
inline constexpr uint8_t kNoFatChainFlag = 0x02;
inline constexpr size_t kNameUnitsPerEntry = 15;
inline constexpr uint32_t kMaxNameLength = 255;

// A timestamp field with its 10 ms part and its UTC offset byte, as stored.
struct ExfatTimestamp {
  uint32_t stamp = 0;     // double seconds, minute, hour, day, month, year
  uint8_t tenMs = 0;      // 0..199: 10 ms units on top of the stamp
  uint8_t utcOffset = 0;  // bit 7 valid, bits 0-6 signed 15-minute units
};

struct EntrySet {
  bool deleted = false;
  // Entries the set takes in the directory (File entry included).
  size_t entryCount = 0;
  bool checksumMatches = false;
  // The stored secondary count reaches past the bytes given: the set was
  // cut to the entries present.
  bool secondaryCountCut = false;
  // The stored name length needs more File Name entries than the set has:
  // the name was cut to the units present.
  bool nameCut = false;
  uint16_t attributes = 0;
  ExfatTimestamp created;
  ExfatTimestamp modified;
  ExfatTimestamp accessed;  // no 10 ms part
  uint8_t streamFlags = 0;
  uint64_t validDataLength = 0;  // at most dataLength
  uint64_t firstCluster = 0;
  uint64_t dataLength = 0;
  std::u16string name;

  bool isFolder() const { return (attributes & kDirectoryAttribute) != 0; }
  bool noFatChain() const { return (streamFlags & kNoFatChainFlag) != 0; }
};

struct EntrySetResult {
  enum class Kind {
    kParsed,   // `set` holds the decoded set
    kNotASet,  // the first entry is no File entry
    kCorrupt,  // a File entry whose set cannot be decoded; `refusal` says why
  };
  Kind kind = Kind::kNotASet;
  EntrySet set;
  std::string refusal;
};

// Decodes the set whose File entry begins `entries`. A live File entry
// takes live secondaries, a deleted one deleted secondaries.
EntrySetResult DecodeEntrySet(std::span<const std::byte> entries);

// The set checksum over `setBytes` (32 bytes per entry), the checksum field
// itself (bytes 2 and 3) left out. Each entry type is taken with its in-use
// bit set, so that a deleted set checks against the sum written while it was
// live.
uint16_t EntrySetChecksum(std::span<const std::byte> setBytes);

// True for a name that a writer could have stored: no NUL and no unit that
// exFAT forbids in names (control characters, " * / : < > ? \ |).
bool IsValidName(std::u16string_view name);

}  // namespace undel::exfat

#endif  // UNDELEX_ENGINE_EXFAT_ENTRY_SET_H_
