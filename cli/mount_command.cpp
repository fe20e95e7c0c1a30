/*
 * Implements the mount subcommand. When the subcommand runs, the flags that CLI11 collected are
 * copied into MountOptions. The source is then scanned under a Ctrl-C stop, the mount point is
 * checked, and the scan's result is turned into a MountTree that FUSE serves read-only in the
 * foreground. FsName makes the name given with the mount, and the exit status goes back through
 * the int that the caller handed to AddMountCommand.
 */
#include "cli/mount_command.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/exit_status.h"
#include "cli/found_files_fs.h"
#include "cli/mount_tree.h"
#include "cli/rescue_map_option.h"
#include "cli/scanned_source.h"
#include "cli/stop_signal.h"
#include "cli/target_check.h"
#include "cli/text.h"

namespace undel::cli {
namespace {

// The source as the mount table shows it: option separators and blanks
// would end the field or the option early.
std::string FsName(const std::string& source) {
  // Control characters are dropped first, then separators become underscores: "/dev/sdb 1,a" turns
  // into "undelex:/dev/sdb_1_a".
  std::string name = "undelex:" + WithoutControlCharacters(source);
  for (char& c : name) {
    if (c == ',' || c == ' ' || c == '\t' || c == '\\') c = '_';
  }
  return name;
}

}  // namespace

int RunMountCommand(const MountOptions& options) {
  ScannedSource scanned;
  {
    // Ctrl-C stops the scan; once the file system serves, FUSE's own
    // handlers take it over and unmount.
    StopSignal stop;
    // The braces end the StopSignal's life as soon as the scan returns, before Serve is called.
    scanned = ScanSource(options.source, options.selection, options.mapFile,
                         options.kind, stop);
  }
  // A failed or refused scan returns its own status before the mount point is looked at.
  if (scanned.exitStatus != kExitDone) return scanned.exitStatus;
  // The mount point: never on the scanned volume, which the kernel would
  // otherwise write to (access times, the mount's own folder).
  const CheckedTarget target = CheckTarget(options.mountPoint);
  if (!target.usable) {
    PrintError(options.mountPoint, target.problem);
    return kExitUsage;
  }
  // CheckTarget has already refused a place on the scanned volume; stat follows links, and a
  // missing path or anything that is not a directory is a usage error.
  struct stat status {};
  if (::stat(options.mountPoint.c_str(), &status) != 0 ||
      !S_ISDIR(status.st_mode)) {
    PrintError(options.mountPoint, "not a folder");
    return kExitUsage;
  }
  // The tree points into scanned.root, which lives until this function returns, past the end of
  // Serve.
  FoundFilesFs fs(MountTree::Build(scanned.root,
                                   options.all ? Selection::kEverything
                                               : Selection::kDeletedOnly,
                                   scanned.fileSystem),
                  scanned.fileSystem);
  fmt::print(stderr,
             "undelex-cli: {} files in {} folders at {}, read-only; unmount "
             "with fusermount3 -u {} or Ctrl-C\n",
             fs.tree().fileCount(), fs.tree().folderCount(),
             WithoutControlCharacters(options.mountPoint),
             WithoutControlCharacters(options.mountPoint));
  // Serve blocks until the file system is unmounted; a nonzero answer means it was never mounted.
  if (fs.Serve(options.mountPoint, FsName(options.source)) != 0) {
    PrintError(options.mountPoint, "the file system could not be mounted");
    return kExitFailed;
  }
  return kExitDone;
}

void AddMountCommand(CLI::App& app, int& exitStatus) {
  struct Flags {
    MountOptions options;
    ScanKindFlags kinds;
  };
  // Shared so the callback can keep it after this function returns; CLI11 writes parsed values
  // straight into these fields, so their addresses must not change.
  auto flags = std::make_shared<Flags>();
  CLI::App* mount = app.add_subcommand(
      "mount",
      "Scan a volume and show what it found as a read-only file system at "
      "MOUNTPOINT until it is unmounted (fusermount3 -u, or Ctrl-C)");
  mount
      ->add_option("SOURCE", flags->options.source,
                   "Block device or disk image file")
      ->required();
  mount
      ->add_option("MOUNTPOINT", flags->options.mountPoint,
                   "An empty folder, not on the scanned volume")
      ->required();
  AddSourceSelectionOptions(*mount, flags->options.selection);
  AddRescueMapOption(*mount, flags->options.mapFile);
  AddScanKindFlags(*mount, flags->kinds);
  mount->add_flag("--all", flags->options.all,
                  "Show live files too, not only the deleted ones");
  // Runs during app.parse, after every flag is parsed, which is why the kind flags are turned into
  // one ScanKind only here; exitStatus is main's local and outlives parsing.
  mount->callback([flags, &exitStatus] {
    MountOptions options = flags->options;
    options.kind = flags->kinds.kind();
    exitStatus = RunMountCommand(options);
  });
}

}  // namespace undel::cli
