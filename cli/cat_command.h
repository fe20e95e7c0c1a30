// `undelex-cli cat SOURCE PATH [--map FILE] [--quick|--full|--unformat]`:
// scans a volume and writes one file it found to standard output, the bytes
// a recovery would write, for pipes (`| file -`, `| less`).
#ifndef UNDELEX_CLI_CAT_COMMAND_H_
#define UNDELEX_CLI_CAT_COMMAND_H_

#include <string>

#include "cli/scan_kinds.h"
#include "cli/source_check.h"

namespace CLI {
class App;
}

namespace undel::cli {

struct CatOptions {
  std::string source;
  SourceSelection selection;  // --partition, --offset
  std::string mapFile;        // --map; "" none
  std::string path;           // as `recover --path` takes it
  ScanKind kind = ScanKind::kQuick;
};

// Scans, finds the file and copies it to standard output; returns the exit
// status: 2 for a path that names no file, 1 for a file that cannot be
// read as a recovery would fail it (what was written before stays written)
// or an output that failed. Unreadable bytes (written as zeros) are noted
// on standard error.
int RunCatCommand(const CatOptions& options);

void AddCatCommand(CLI::App& app, int& exitStatus);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_CAT_COMMAND_H_
