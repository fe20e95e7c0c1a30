#include "engine/save/item_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include "engine/bytes.h"
#include "engine/fat/directory_entry.h"
#include "engine/fat/dos_date_time.h"
#include "engine/ntfs/attribute.h"

namespace undel {
namespace {

// An NTFS time: 100-ns ticks since 1601-01-01 UTC; 0 means none.
std::optional<timespec> FromFileTime(uint64_t ticks) {
  constexpr uint64_t kTicksPerSecond = 10'000'000;
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  if (ticks == 0) return std::nullopt;
  // At most 2^64 / 10^7 seconds: far inside a 64-bit time_t.
  const auto seconds = static_cast<int64_t>(ticks / kTicksPerSecond);
  timespec time{};
  time.tv_sec = static_cast<time_t>(seconds - kSecondsFrom1601To1970);
  time.tv_nsec = static_cast<long>(ticks % kTicksPerSecond * 100);
  return time;
}

// A FAT date and time of day in the local time zone; absent when the date
// is 0 (never set) or either word is impossible.
std::optional<timespec> FromFatLocalTime(uint16_t date, uint16_t timeOfDay) {
  if (!fat::IsValidFatDate(date) || !fat::IsValidFatTime(timeOfDay)) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = 80 + (date >> 9);
  local.tm_mon = ((date >> 5) & 0x0F) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = timeOfDay >> 11;
  local.tm_min = (timeOfDay >> 5) & 0x3F;
  local.tm_sec = (timeOfDay & 0x1F) * 2;
  // The zone's rules decide whether daylight saving applied that day.
  local.tm_isdst = -1;
  const time_t seconds = std::mktime(&local);
  // FAT dates begin in 1980: -1 is never a real answer.
  if (seconds == static_cast<time_t>(-1)) return std::nullopt;
  timespec time{};
  time.tv_sec = seconds;
  return time;
}

ItemTimes NtfsTimes(const NtfsEntry& entry) {
  if (entry.isGenuine == 0) return {};
  uint8_t info[sizeof(entry.fileNameInfo)];
  std::memcpy(info, entry.fileNameInfo, sizeof(info));
  const LeReader reader(std::as_bytes(std::span(info)));
  return ItemTimes{
      FromFileTime(reader.U64(ntfs::kFileNameModifiedOffset).value_or(0)),
      FromFileTime(reader.U64(ntfs::kFileNameAccessedOffset).value_or(0))};
}

ItemTimes FatTimes(const FatEntry& entry, bool isDirectory) {
  if (entry.isGenuine == 0) return {};
  std::array<std::byte, fat::kDirEntrySize> raw{};
  std::memcpy(raw.data(), entry.dirEntry, raw.size());
  const fat::DirectoryEntry decoded = fat::DecodeDirectoryEntry(raw);
  // The walk's "$Unknow Folder" is a made-up folder whose entry carries the
  // time of the scan and no folder attribute; a folder read from a volume
  // always has that attribute.
  if (isDirectory && !decoded.isFolder()) return {};
  constexpr uint16_t kMidnight = 0;
  return ItemTimes{FromFatLocalTime(decoded.writeDate, decoded.writeTime),
                   FromFatLocalTime(decoded.accessDate, kMidnight)};
}

// exFAT times are kept as FILETIME units already, in UTC.
ItemTimes ExfatTimes(const ExfatEntry& entry) {
  if (entry.isGenuine == 0) return {};
  return ItemTimes{FromFileTime(entry.modificationTime),
                   FromFileTime(entry.accessTime)};
}

}  // namespace

ItemTimes RecordedTimesOf(const ResultNode& node, int32_t entryKind) {
  if (node.entry == nullptr) return {};
  if (entryKind == kNtfsEntryKind) {
    return NtfsTimes(*static_cast<const NtfsEntry*>(node.entry));
  }
  if (entryKind == kExfatEntryKind) {
    return ExfatTimes(*static_cast<const ExfatEntry*>(node.entry));
  }
  return FatTimes(*static_cast<const FatEntry*>(node.entry),
                  node.isDirectory != 0);
}

int ApplyTimes(const std::string& path, const ItemTimes& times) {
  if (!times.modified && !times.accessed) return 0;
  timespec both[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  if (times.accessed) both[0] = *times.accessed;
  if (times.modified) both[1] = *times.modified;
  if (::utimensat(AT_FDCWD, path.c_str(), both, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno;
  }
  return 0;
}

}  // namespace undel
