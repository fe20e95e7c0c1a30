// `undelex-cli recover SOURCE --to DIR [--map FILE] [--quick|--full|
//  --unformat] [--all] [--path PATH]... [--mask MASKS] [--min-size BYTES]
//  [--no-rename] [--no-times] [--json]`: scans a volume and copies what it
//  found to a folder on another drive.
#ifndef UNDELEX_CLI_RECOVER_COMMAND_H_
#define UNDELEX_CLI_RECOVER_COMMAND_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/scan_kinds.h"
#include "cli/source_check.h"

namespace CLI {
class App;
}

namespace undel::cli {

struct RecoverOptions {
  std::string source;
  SourceSelection selection;  // --partition, --offset
  std::string mapFile;        // --map: a ddrescue map of SOURCE; "" none
  std::string target;
  ScanKind kind = ScanKind::kQuick;
  bool all = false;                // live files too
  std::vector<std::string> paths;  // items to recover; none: everything
  std::string mask;                // name masks ("*.doc|*.txt"); "" none
  std::optional<uint64_t> minSize;
  bool noRename = false;  // replace existing files instead of renaming
  bool noTimes = false;   // leave the time of recovery on what is written
  bool json = false;
};

// Runs the scan and the recovery and prints what was written; returns the
// exit status (2 for a refused target or a target without room).
int RunRecoverCommand(const RecoverOptions& options);

void AddRecoverCommand(CLI::App& app, int& exitStatus);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_RECOVER_COMMAND_H_
