// `undelex-cli drives [--json]`: the volumes that can be scanned, with
// capacity, free space and file system, as the console's drive list shows
// them.
#ifndef UNDELEX_CLI_DRIVES_COMMAND_H_
#define UNDELEX_CLI_DRIVES_COMMAND_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace undel::cli {

// One drive of the engine's list with what GetDriverInfo tells of it.
struct DriveRow {
  std::string disk;        // the list's item: a mount point or a device path
  std::string volume;      // the device or image to scan
  std::string fileSystem;  // "NTFS", "FAT", "FAT32", ...
  uint64_t totalBytes = 0;
  uint64_t freeToCaller = 0;
  uint64_t freeBytes = 0;
};

// Walks the engine's drive list; a drive whose information cannot be read
// is left out, as the console leaves it out. nullopt when the list itself
// cannot be made.
std::optional<std::vector<DriveRow>> ReadDrives();

// The readable table: a header line "Disk  Capacity  Free Space  Format",
// then one line per drive with the sizes as FormatSize writes them with the
// kilobyte minimum (free space is what the user may write); the numbers and
// the format are right-aligned.
std::string FormatDriveTable(const std::vector<DriveRow>& drives,
                             std::string_view thousandsSeparator);

// One JSON object on one line:
// {"type":"drive","disk":…,"volume":…,"fileSystem":…,"totalBytes":…,
//  "freeToCaller":…,"freeBytes":…}
std::string FormatDriveJson(const DriveRow& drive);

// Lists the drives; returns the exit status.
int RunDrivesCommand(bool json);

// Registers the subcommand; when it runs, its exit status goes to
// `exitStatus`.
void AddDrivesCommand(CLI::App& app, int& exitStatus);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_DRIVES_COMMAND_H_
