// undelex-cli: the recovery engine from a terminal.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <exception>

#include "cli/cat_command.h"
#include "cli/drives_command.h"
#include "cli/exit_status.h"
#include "cli/mount_command.h"
#include "cli/recover_command.h"
#include "cli/scan_command.h"

// Each Add… call registers a subcommand whose callback runs inside app.parse and writes its result
// into exitStatus, so the value returned at the end is the chosen command's status.
int main(int argc, char** argv) {
  CLI::App app(
      "Finds deleted and lost files on NTFS and FAT volumes (block devices or "
      "disk image files), which are only ever read.",
      "undelex-cli");
  // CLI11 reads 1 as both minimum and maximum, so exactly one subcommand must be given.
  app.require_subcommand(1);
  int exitStatus = undel::cli::kExitDone;
  undel::cli::AddDrivesCommand(app, exitStatus);
  undel::cli::AddScanCommand(app, exitStatus);
  undel::cli::AddRecoverCommand(app, exitStatus);
  undel::cli::AddCatCommand(app, exitStatus);
  undel::cli::AddMountCommand(app, exitStatus);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help is a request, not an error; everything else is a usage error.
    const int status = app.exit(error);
    // app.exit prints the help or the usage message and returns CLI11's code; only a help request
    // comes back as Success.
    return status == static_cast<int>(CLI::ExitCodes::Success)
               ? undel::cli::kExitDone
               : undel::cli::kExitUsage;
  } catch (const std::exception& error) {
    // Any other exception thrown by a command's callback during parsing ends the run as a failure.
    fmt::print(stderr, "undelex-cli: {}\n", error.what());
    return undel::cli::kExitFailed;
  }
  return exitStatus;
}
