// The file systems the engine scans and the three kinds of scan, with the
// words the command line prints for them. exFAT volumes are read by the
// engine's FAT scanner; its tree then holds exFAT entries.
#ifndef UNDELEX_CLI_SCAN_KINDS_H_
#define UNDELEX_CLI_SCAN_KINDS_H_

#include <string_view>

namespace undel::cli {

enum class FileSystem { kNtfs, kFat, kExfat };

// Quick: the live structures only. Full: also the free clusters. Unformat:
// an older master file table on NTFS; the same as full on FAT.
enum class ScanKind { kQuick, kFull, kUnformat };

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

constexpr std::string_view ScanKindName(ScanKind kind) {
  switch (kind) {
    case ScanKind::kQuick:
      return "quick";
    case ScanKind::kFull:
      return "full";
    case ScanKind::kUnformat:
      return "unformat";
  }
  return "quick";
}

}  // namespace undel::cli

#endif  // UNDELEX_CLI_SCAN_KINDS_H_
