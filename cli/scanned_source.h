// The first steps of the commands that act on what a scan found (recover,
// cat, mount): SOURCE checked, the rescue map handed over, the volume
// scanned with progress on standard error, the result's root fetched; and
// the lookup of an item by the path the scan lists it under.
#ifndef UNDELEX_CLI_SCANNED_SOURCE_H_
#define UNDELEX_CLI_SCANNED_SOURCE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/scan_kinds.h"
#include "cli/source_check.h"
#include "cli/stop_signal.h"
#include "interfaces/records.h"

namespace CLI {
class App;
}

namespace undel::cli {

// --quick, --full and --unformat, of which one at most is given.
struct ScanKindFlags {
  bool quick = false;
  bool full = false;
  bool unformat = false;

  ScanKind kind() const {
    return unformat ? ScanKind::kUnformat
           : full   ? ScanKind::kFull
                    : ScanKind::kQuick;
  }
};

// Adds the three flags to a subcommand, each excluding the others.
void AddScanKindFlags(CLI::App& command, ScanKindFlags& flags);

struct ScannedSource {
  // kExitDone when the scan found a tree; otherwise the status to end
  // with, the reason printed already.
  int exitStatus = 0;
  FileSystem fileSystem = FileSystem::kNtfs;
  ResultNode* root = nullptr;
  uint64_t unreadableSectors = 0;  // sectors the scan could not read
};

// Checks `source`, hands `mapFile` to the engine (none when empty), scans
// with `kind` and answers with the tree's root. Failures are printed as
// "undelex-cli: SOURCE: why"; sectors the scan could not read are noted on
// standard error.
ScannedSource ScanSource(const std::string& source,
                         const SourceSelection& selection,
                         const std::string& mapFile, ScanKind kind,
                         const StopSignal& stop);

// Prints "undelex-cli: ABOUT: TEXT" on standard error, control characters
// left out.
void PrintError(const std::string& about, std::string_view text);

// The display name of a node (GetDictionaryName), UTF-8.
std::string NameOf(const ResultNode& node);

// The listed item at `path` (names joined with '/', from the volume's root,
// as the scan shows them); null when there is none.
ResultNode* FindItem(ResultNode* root, const std::string& path);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_SCANNED_SOURCE_H_
