// `undelex-cli mount SOURCE MOUNTPOINT [--map FILE] [--quick|--full|
//  --unformat] [--all]`: scans a volume and shows what the scan found as a
// read-only file system (FUSE) until it is unmounted, so that any program
// can look at the found files before they are recovered.
#ifndef UNDELEX_CLI_MOUNT_COMMAND_H_
#define UNDELEX_CLI_MOUNT_COMMAND_H_

#include <string>

#include "cli/scan_kinds.h"
#include "cli/source_check.h"

namespace CLI {
class App;
}

namespace undel::cli {

struct MountOptions {
  std::string source;
  SourceSelection selection;  // --partition, --offset
  std::string mapFile;        // --map; "" none
  std::string mountPoint;
  ScanKind kind = ScanKind::kQuick;
  bool all = false;  // live files too, as `scan --all` lists them
};

// Scans, mounts and serves in the foreground until the file system is
// unmounted (fusermount3 -u, or Ctrl-C, which unmounts it); returns the exit
// status: 2 for a mount point that is refused (on the scanned volume, not a
// folder), 1 for a failed scan or mount.
int RunMountCommand(const MountOptions& options);

void AddMountCommand(CLI::App& app, int& exitStatus);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_MOUNT_COMMAND_H_
