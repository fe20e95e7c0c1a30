#include "engine/fat/directory_entry.h"

#include <algorithm>
#include <string_view>

#include "engine/bytes.h"
#include "engine/fat/dos_date_time.h"
#include "interfaces/entry_fields.h"

namespace undel::fat {
namespace {

// The entry's field offsets are those of interfaces/entry_fields.h; the
// base name is the first 8 of its 11 name bytes.
namespace at = ::undel::dir_entry;
constexpr size_t kBaseLength = 8;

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
      reinterpret_cast<const char*>(entry.data()) + at::kNameOffset,
      at::kNameLength);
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
  if ((*reader.U8(at::kAttributesOffset) & kAttrFolder) == 0) {
    return DecodeResult::NotThisStructure("attributes");
  }
  if (*reader.U32(at::kSizeOffset) != 0) {
    return DecodeResult::NotThisStructure("size");
  }
  return DecodeResult::Parsed();
}

}  // namespace

DirectoryEntry DecodeDirectoryEntry(
    std::span<const std::byte, kDirEntrySize> bytes) {
  const DirEntryFields fields = ReadDirEntry(bytes);
  DirectoryEntry e;
  std::copy(bytes.begin(), bytes.end(), e.raw.begin());
  e.firstByte = std::to_integer<uint8_t>(bytes[at::kNameOffset]);
  e.attributes = fields.attributes;
  e.caseFlags = fields.caseFlags;
  e.createTenMs = fields.createTenMs;
  e.createTime = fields.createTime;
  e.createDate = fields.createDate;
  e.accessDate = fields.accessDate;
  e.writeTime = fields.writeTime;
  e.writeDate = fields.writeDate;
  e.firstCluster = fields.firstCluster();
  e.size = fields.size;
  return e;
}

bool IsEndMarker(std::span<const std::byte, kDirEntrySize> bytes) {
  return std::all_of(bytes.begin(), bytes.begin() + kBaseLength,
                     [](std::byte b) { return b == std::byte{0}; });
}

void SetFirstCluster(std::span<std::byte, kDirEntrySize> bytes,
                     uint32_t cluster) {
  PutU16(bytes, at::kClusterHighOffset, static_cast<uint16_t>(cluster >> 16));
  PutU16(bytes, at::kClusterLowOffset, static_cast<uint16_t>(cluster & 0xFFFF));
}

void SetCreateAndWriteTimes(std::span<std::byte, kDirEntrySize> bytes,
                            uint16_t date, uint16_t time) {
  PutU16(bytes, at::kCreateTimeOffset, time);
  PutU16(bytes, at::kCreateDateOffset, date);
  PutU16(bytes, at::kWriteTimeOffset, time);
  PutU16(bytes, at::kWriteDateOffset, date);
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
  for (size_t i = 0; i < at::kNameLength; ++i) {
    switch (std::to_integer<uint8_t>(entry.raw[at::kNameOffset + i])) {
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
