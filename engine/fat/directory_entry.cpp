#include "engine/fat/directory_entry.h"

#include <algorithm>
#include <string_view>

#include "engine/bytes.h"
#include "engine/fat/dos_date_time.h"

namespace undel::fat {
namespace {

// On-disk offsets of the entry's fields.
constexpr size_t kNameOffset = 0x00;
constexpr size_t kNameLength = 11;  // 8 base name + 3 extension
constexpr size_t kBaseLength = 8;
constexpr size_t kAttributesOffset = 0x0B;
constexpr size_t kCaseFlagsOffset = 0x0C;
constexpr size_t kCreateTenMsOffset = 0x0D;
constexpr size_t kCreateTimeOffset = 0x0E;
constexpr size_t kCreateDateOffset = 0x10;
constexpr size_t kAccessDateOffset = 0x12;
constexpr size_t kClusterHighOffset = 0x14;
constexpr size_t kWriteTimeOffset = 0x16;
constexpr size_t kWriteDateOffset = 0x18;
constexpr size_t kClusterLowOffset = 0x1A;
constexpr size_t kSizeOffset = 0x1C;

// The creation time's 10 ms units: 0 to 199 (up to 1.99 s past the even
// second the time field holds), and Windows and Linux write the whole range.
constexpr uint8_t kLargestCreateTenMs = 199;
// The only bits of byte 0x0C that FAT writers set: lower-case base name and
// lower-case extension of an 8.3 name without a long name.
constexpr uint8_t kCaseFlagBits = 0x08 | 0x10;

// Writes a 16-bit field of a raw entry, little-endian.
void PutU16(std::span<std::byte, kDirEntrySize> bytes, size_t offset,
            uint16_t value) {
  bytes[offset] = std::byte(value & 0xFF);
  bytes[offset + 1] = std::byte(value >> 8);
}

// The 11 name bytes with blanks trimmed at both ends.
std::string_view TrimmedName(std::span<const std::byte> entry) {
  std::string_view name(
      reinterpret_cast<const char*>(entry.data()) + kNameOffset, kNameLength);
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  name.remove_prefix(first);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// The entry named `dots` ("." or ".."): that name, the folder bit, size 0;
// otherwise not that entry, naming the field that differs.
DecodeResult CheckDotEntry(std::span<const std::byte> entry,
                           std::string_view dots) {
  const LeReader reader(entry);
  if (TrimmedName(entry) != dots) return DecodeResult::NotThisStructure("name");
  if ((*reader.U8(kAttributesOffset) & kAttrFolder) == 0) {
    return DecodeResult::NotThisStructure("attributes");
  }
  if (*reader.U32(kSizeOffset) != 0) {
    return DecodeResult::NotThisStructure("size");
  }
  return DecodeResult::Parsed();
}

}  // namespace

DirectoryEntry DecodeDirectoryEntry(
    std::span<const std::byte, kDirEntrySize> bytes) {
  const LeReader reader(bytes);
  DirectoryEntry e;
  std::copy(bytes.begin(), bytes.end(), e.raw.begin());
  e.firstByte = *reader.U8(kNameOffset);
  e.attributes = *reader.U8(kAttributesOffset);
  e.caseFlags = *reader.U8(kCaseFlagsOffset);
  e.createTenMs = *reader.U8(kCreateTenMsOffset);
  e.createTime = *reader.U16(kCreateTimeOffset);
  e.createDate = *reader.U16(kCreateDateOffset);
  e.accessDate = *reader.U16(kAccessDateOffset);
  e.writeTime = *reader.U16(kWriteTimeOffset);
  e.writeDate = *reader.U16(kWriteDateOffset);
  e.firstCluster = (uint32_t{*reader.U16(kClusterHighOffset)} << 16) |
                   *reader.U16(kClusterLowOffset);
  e.size = *reader.U32(kSizeOffset);
  return e;
}

bool IsEndMarker(std::span<const std::byte, kDirEntrySize> bytes) {
  return std::all_of(bytes.begin(), bytes.begin() + kBaseLength,
                     [](std::byte b) { return b == std::byte{0}; });
}

void SetFirstCluster(std::span<std::byte, kDirEntrySize> bytes,
                     uint32_t cluster) {
  PutU16(bytes, kClusterHighOffset, static_cast<uint16_t>(cluster >> 16));
  PutU16(bytes, kClusterLowOffset, static_cast<uint16_t>(cluster & 0xFFFF));
}

void SetCreateAndWriteTimes(std::span<std::byte, kDirEntrySize> bytes,
                            uint16_t date, uint16_t time) {
  PutU16(bytes, kCreateTimeOffset, time);
  PutU16(bytes, kCreateDateOffset, date);
  PutU16(bytes, kWriteTimeOffset, time);
  PutU16(bytes, kWriteDateOffset, date);
}

DecodeResult HasDotEntries(std::span<const std::byte> cluster) {
  if (cluster.size() < 2 * kDirEntrySize) {
    return DecodeResult::NotThisStructure("cluster size");
  }
  const DecodeResult dot = CheckDotEntry(cluster.first(kDirEntrySize), ".");
  if (!dot) return dot;
  return CheckDotEntry(cluster.subspan(kDirEntrySize, kDirEntrySize), "..");
}

DecodeResult IsPlausibleLeftover(const DirectoryEntry& entry,
                                 const FatGeometry& geometry,
                                 std::optional<uint16_t> latestDate) {
  // Bytes that fail these checks are taken for no entry at all (file data,
  // or what is left of an overwritten entry), not for a damaged one.
  const auto notAnEntry = [](const char* field) {
    return DecodeResult::NotThisStructure(field);
  };
  if (entry.firstByte == ' ') return notAnEntry("name");
  for (size_t i = 0; i < kNameLength; ++i) {
    switch (std::to_integer<uint8_t>(entry.raw[kNameOffset + i])) {
      case 0x00:
      case 0x08:
      case 0x09:
      case 0x0A:
      case 0x0D:
        return notAnEntry("name");
      default:
        break;
    }
  }
  if (!geometry.IsValidCluster(entry.firstCluster)) {
    return notAnEntry("first cluster");
  }
  if (entry.createTenMs > kLargestCreateTenMs) {
    return notAnEntry("creation hundredths");
  }
  // The write date and time are the ones every writer keeps; the creation
  // time and date and the access date are optional, 0 where not kept.
  if (!IsValidFatDate(entry.writeDate)) return notAnEntry("write date");
  if (!IsValidFatTime(entry.writeTime)) return notAnEntry("write time");
  const auto optionalDate = [](uint16_t date) {
    return date == 0 || IsValidFatDate(date);
  };
  if (!optionalDate(entry.createDate)) return notAnEntry("creation date");
  if (!optionalDate(entry.accessDate)) return notAnEntry("access date");
  if (!IsValidFatTime(entry.createTime)) return notAnEntry("creation time");
  // A date word compares as year, month, day.
  if (latestDate) {
    if (entry.writeDate > *latestDate) return notAnEntry("write date");
    if (entry.createDate > *latestDate) return notAnEntry("creation date");
    if (entry.accessDate > *latestDate) return notAnEntry("access date");
  }
  if (entry.size >= geometry.dataAreaBytes) return notAnEntry("size");
  // Linux and Windows mark lower-case 8.3 names in byte 0x0C; a leftover
  // entry with those marks is as plausible as one without.
  if ((entry.caseFlags & ~kCaseFlagBits) != 0) return notAnEntry("case flags");
  if (entry.hasReservedBits()) return notAnEntry("attributes");
  return DecodeResult::Parsed();
}

}  // namespace undel::fat
