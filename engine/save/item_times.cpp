#include "engine/save/item_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "engine/fat/directory_entry.h"
#include "engine/fat/dos_date_time.h"
#include "engine/file_time.h"
#include "interfaces/entry_fields.h"

namespace undel {
namespace {

// An NTFS time: 100-ns ticks since 1601-01-01 UTC; 0 means none.
std::optional<timespec> FromFileTime(uint64_t ticks) {
  if (ticks == 0) return std::nullopt;
  timespec time{};
  time.tv_sec = static_cast<time_t>(UnixSecondsOfFileTime(ticks));
  time.tv_nsec = static_cast<long>(ticks % kFileTimeTicksPerSecond * 100);
  return time;
}

// A FAT date and time of day in the local time zone; absent when the date
// is 0 (never set) or either word is impossible.
std::optional<timespec> FromFatLocalTime(uint16_t date, uint16_t timeOfDay) {
  const std::optional<fat::FatDateTimeFields> fields =
      fat::DecodeFatDateTime(date, timeOfDay);
  if (!fields) return std::nullopt;
  const std::optional<int64_t> seconds = fat::UnixSecondsAsLocal(*fields);
  if (!seconds) return std::nullopt;
  timespec time{};
  time.tv_sec = static_cast<time_t>(*seconds);
  return time;
}

ItemTimes NtfsTimes(const NtfsEntry& entry) {
  if (entry.isGenuine == 0) return {};
  const FileNameInfoFields fields = ReadFileNameInfo(entry);
  return ItemTimes{FromFileTime(fields.modified),
                   FromFileTime(fields.accessed)};
}

ItemTimes FatTimes(const FatEntry& entry, bool isDirectory) {
  if (entry.isGenuine == 0) return {};
  const DirEntryFields fields = ReadDirEntry(entry);
  // The walk's "$Unknow Folder" is a made-up folder whose entry carries the
  // time of the scan and no folder attribute; a folder read from a volume
  // always has that attribute.
  if (isDirectory && (fields.attributes & fat::kAttrFolder) == 0) return {};
  constexpr uint16_t kMidnight = 0;
  return ItemTimes{FromFatLocalTime(fields.writeDate, fields.writeTime),
                   FromFatLocalTime(fields.accessDate, kMidnight)};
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
