#include "console/lists/ItemMetadata.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "console/support/ConsoleHelpers.h"
#include "interfaces/records.h"

namespace {

// Offsets in the $FILE_NAME value.
constexpr size_t kNtfsCreationTime = 8;
constexpr size_t kNtfsModificationTime = 16;
constexpr size_t kNtfsRealSize = 48;

// Offsets in the FAT directory entry.
constexpr size_t kFatCreationTime = 14;
constexpr size_t kFatCreationDate = 16;
constexpr size_t kFatWriteTime = 22;
constexpr size_t kFatWriteDate = 24;
constexpr size_t kFatSize = 28;

// The little-endian value of `Value`'s width at `offset`, byte by byte; the
// offsets are constants inside the fixed-size blocks.
template <typename Value, size_t kSize>
Value LoadLe(const std::array<uint8_t, kSize>& bytes, size_t offset) {
  static_assert(kSize >= sizeof(Value));
  Value value = 0;
  for (size_t i = 0; i < sizeof(Value); ++i) {
    value |=
        static_cast<Value>(static_cast<Value>(bytes[offset + i]) << (8 * i));
  }
  return value;
}

}  // namespace

ItemMetadata ReadExfatMetadata(const void* exfatEntry) {
  ItemMetadata metadata;
  if (exfatEntry == nullptr) return metadata;
  // A copy: the record is byte-packed.
  ExfatEntry entry;
  std::memcpy(&entry, exfatEntry, sizeof entry);
  metadata.created = FormatFileTime(entry.creationTime);
  metadata.modified = FormatFileTime(entry.modificationTime);
  metadata.size = entry.dataLength;
  return metadata;
}

bool IsBrokenExfatSet(const void* exfatEntry) {
  if (exfatEntry == nullptr) return false;
  ExfatEntry entry;
  std::memcpy(&entry, exfatEntry, sizeof entry);
  return entry.isGenuine != 0 && entry.setChecksumMatches == 0;
}

ItemMetadata ReadItemMetadata(const void* rawMetadata, bool scanNtfs) {
  ItemMetadata metadata;
  if (rawMetadata == nullptr) return metadata;
  // The block lies inside a byte-packed record: copy it out first.
  if (scanNtfs) {
    std::array<uint8_t, sizeof(NtfsEntry::fileNameInfo)> bytes;
    std::memcpy(bytes.data(), rawMetadata, bytes.size());
    metadata.created =
        FormatFileTime(LoadLe<uint64_t>(bytes, kNtfsCreationTime));
    metadata.modified =
        FormatFileTime(LoadLe<uint64_t>(bytes, kNtfsModificationTime));
    metadata.size = LoadLe<uint64_t>(bytes, kNtfsRealSize);
  } else {
    std::array<uint8_t, sizeof(FatEntry::dirEntry)> bytes;
    std::memcpy(bytes.data(), rawMetadata, bytes.size());
    metadata.created =
        FormatDosDateTime(LoadLe<uint16_t>(bytes, kFatCreationDate),
                          LoadLe<uint16_t>(bytes, kFatCreationTime));
    metadata.modified =
        FormatDosDateTime(LoadLe<uint16_t>(bytes, kFatWriteDate),
                          LoadLe<uint16_t>(bytes, kFatWriteTime));
    metadata.size = LoadLe<uint32_t>(bytes, kFatSize);
  }
  return metadata;
}
