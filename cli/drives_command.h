// `undelex-cli drives [IMAGE...] [--json]`: the volumes that can be
// scanned, with capacity, free space and file system, as the console's
// drive list shows them; then the images given, each as one row when it is
// a volume, one row per NTFS or FAT partition when it is a whole disk.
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
  // The list's item: a mount point, a device path, an image path, or a
  // partition shown as "disk.img, partition 2".
  std::string disk;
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

// The rows of an image file (or a block device) named on the command line:
// the image itself when it is a volume, else each NTFS or FAT partition of
// its table. nullopt, with the reason in `problem`, when it gives none.
std::optional<std::vector<DriveRow>> ReadImageDrives(const std::string& image,
                                                     std::string& problem);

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
int RunDrivesCommand(bool json, const std::vector<std::string>& images = {});

// Registers the subcommand; when it runs, its exit status goes to
// `exitStatus`.
void AddDrivesCommand(CLI::App& app, int& exitStatus);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_DRIVES_COMMAND_H_
