// The three kinds of scan and the file systems they find, with the words
// the command line prints for them.
#ifndef UNDELEX_CLI_SCAN_KINDS_H_
#define UNDELEX_CLI_SCAN_KINDS_H_

#include <string_view>

#include "display/file_system.h"

namespace undel::cli {

// The command line names file systems as the display code does.
using display::FileSystem;
using display::FileSystemName;

// Quick: the live structures only. Full: also the free clusters. Unformat:
// an older master file table on NTFS; the same as full on FAT.
enum class ScanKind { kQuick, kFull, kUnformat };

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
