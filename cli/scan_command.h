// `undelex-cli scan SOURCE [--map FILE] [--quick|--full|--unformat] [--all]
//  [--json]`:
// scans a volume and lists what was found.
#ifndef UNDELEX_CLI_SCAN_COMMAND_H_
#define UNDELEX_CLI_SCAN_COMMAND_H_

#include <string>

#include "cli/scan_kinds.h"
#include "cli/source_check.h"

namespace CLI {
class App;
}

namespace undel::cli {

struct ScanOptions {
  std::string source;
  SourceSelection selection;  // --partition, --offset
  std::string mapFile;        // --map: a ddrescue map of SOURCE; "" none
  ScanKind kind = ScanKind::kQuick;
  bool all = false;   // every listed item, not only the deleted ones
  bool json = false;  // JSON Lines instead of the readable list
};

// Runs the scan and prints the results; returns the exit status.
int RunScanCommand(const ScanOptions& options);

// Registers the subcommand; when it runs, its exit status goes to
// `exitStatus`.
void AddScanCommand(CLI::App& app, int& exitStatus);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_SCAN_COMMAND_H_
