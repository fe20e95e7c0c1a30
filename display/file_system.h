// The file systems the engine scans, and the word each client shows for
// one. exFAT volumes are read by the engine's FAT scanner; its tree then
// holds exFAT entries.
#ifndef UNDELEX_DISPLAY_FILE_SYSTEM_H_
#define UNDELEX_DISPLAY_FILE_SYSTEM_H_

#include <string_view>

namespace undel::display {

enum class FileSystem { kNtfs, kFat, kExfat };

constexpr std::string_view FileSystemName(FileSystem fileSystem) {
  switch (fileSystem) {
    case FileSystem::kNtfs:
      return "NTFS";
    case FileSystem::kFat:
      return "FAT";
    case FileSystem::kExfat:
      return "exFAT";
  }
  return "FAT";
}

}  // namespace undel::display

#endif  // UNDELEX_DISPLAY_FILE_SYSTEM_H_
