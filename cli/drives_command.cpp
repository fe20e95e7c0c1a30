/*
 * Gathers drive rows from the engine's drive list and from image paths given on the command line,
 * then prints them as an aligned table or as JSON Lines. ReadDriveRow turns one volume path into a
 * row through GetDriverInfo. ReadDrives and ReadImageDrives build their lists from it, and
 * RunDrivesCommand joins the lists before formatting. An image that yields no row is reported and
 * marks the run failed, while the other rows still print.
 */
#include "cli/drives_command.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/exit_status.h"
#include "cli/partitions.h"
#include "cli/text.h"
#include "display/format_size.h"
#include "interfaces/undelcore.h"

namespace undel::cli {
namespace {

void PrintError(std::string_view text) {
  // Standard output is flushed first, so the error appears after any lines already printed.
  std::fflush(stdout);
  fmt::print(stderr, "undelex-cli: drives: {}\n", text);
}

// Width of a text in terminal columns, counted as code points (the names
// are paths and file-system names, not wide characters).
size_t Columns(std::string_view text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é" (0xC3 0xA9) counts
  // as one column.
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string PadRight(const std::string& text, size_t width) {
  const size_t columns = Columns(text);
  // A text already at or beyond the width is returned whole and never cut.
  return columns >= width ? text : text + std::string(width - columns, ' ');
}

std::string PadLeft(const std::string& text, size_t width) {
  const size_t columns = Columns(text);
  return columns >= width ? text : std::string(width - columns, ' ') + text;
}

// The row of one volume path, as GetDriverInfo tells of it.
std::optional<DriveRow> ReadDriveRow(const std::u16string& volumePath,
                                     std::string disk) {
  EngineText volume;
  EngineText fileSystem;
  DriveRow row;
  // A zero from GetDriverInfo gives no row for this path.
  if (GetDriverInfo(volumePath.c_str(), volume.slot(), fileSystem.slot(),
                    &row.totalBytes, &row.freeToCaller, &row.freeBytes) == 0) {
    return std::nullopt;
  }
  row.disk = std::move(disk);
  row.volume = volume.utf8();
  row.fileSystem = fileSystem.utf8();
  return row;
}

}  // namespace

std::optional<std::vector<DriveRow>> ReadImageDrives(const std::string& image,
                                                     std::string& problem) {
  const std::optional<std::u16string> path = Utf8ToUtf16(image);
  if (!path) {
    problem = "the path is not valid UTF-8";
    return std::nullopt;
  }
  std::vector<DriveRow> rows;
  // The path is first tried as one volume; only when that fails is it read as a partitioned disk.
  if (std::optional<DriveRow> volume = ReadDriveRow(*path, image)) {
    rows.push_back(std::move(*volume));
    return rows;
  }
  const std::optional<DiskPartitions> disk = ReadPartitions(*path);
  if (!disk) {
    problem = "neither an NTFS or FAT volume nor a disk with a partition table";
    return std::nullopt;
  }
  for (const PartitionRow& partition : disk->rows) {
    // Partitions that are not scannable are skipped, and one whose volume information cannot be
    // read is dropped without a message; the disk is reported only when no row remains.
    if (!partition.scannable()) continue;
    if (std::optional<DriveRow> row = ReadDriveRow(
            partition.volumePath, PartitionCaption(image, partition.number))) {
      rows.push_back(std::move(*row));
    }
  }
  if (rows.empty()) {
    problem = DescribePartitions(*disk);
    return std::nullopt;
  }
  return rows;
}

std::optional<std::vector<DriveRow>> ReadDrives() {
  void* cursor = nullptr;
  if (GetDriverList(&cursor) == 0) return std::nullopt;
  std::vector<DriveRow> drives;
  EngineText name;
  // GetDriverName advances the cursor and returns 0 after the last drive; a drive whose row cannot
  // be read is left out.
  while (GetDriverName(&cursor, name.slot()) != 0) {
    const std::u16string item(name.view());
    if (std::optional<DriveRow> row =
            ReadDriveRow(item, DriveCaption(Utf16ToUtf8(item)))) {
      drives.push_back(std::move(*row));
    }
  }
  return drives;
}

std::string FormatDriveTable(const std::vector<DriveRow>& drives,
                             std::string_view thousandsSeparator) {
  struct Line {
    std::string disk, capacity, free, format;
  };
  // The header is measured like any other line, so a column is never narrower than its heading:
  // drives named "/" and "/mnt" still make the Disk column 4 wide.
  std::vector<Line> lines{{"Disk", "Capacity", "Free Space", "Format"}};
  for (const DriveRow& drive : drives) {
    // A mount point can hold any byte but NUL, line breaks included:
    // nothing from the system reaches the terminal raw.
    lines.push_back(
        {WithoutControlCharacters(drive.disk),
         display::FormatSize(drive.totalBytes, true, thousandsSeparator),
         display::FormatSize(drive.freeToCaller, true, thousandsSeparator),
         WithoutControlCharacters(drive.fileSystem)});
  }
  size_t diskWidth = 0, capacityWidth = 0, freeWidth = 0, formatWidth = 0;
  for (const Line& line : lines) {
    diskWidth = std::max(diskWidth, Columns(line.disk));
    capacityWidth = std::max(capacityWidth, Columns(line.capacity));
    freeWidth = std::max(freeWidth, Columns(line.free));
    formatWidth = std::max(formatWidth, Columns(line.format));
  }
  std::string table;
  for (const Line& line : lines) {
    // Columns are separated by two spaces and only the disk column is left-aligned; every column
    // is padded, so all lines come out the same width.
    table += fmt::format("{}  {}  {}  {}\n", PadRight(line.disk, diskWidth),
                         PadLeft(line.capacity, capacityWidth),
                         PadLeft(line.free, freeWidth),
                         PadLeft(line.format, formatWidth));
  }
  return table;
}

std::string FormatDriveJson(const DriveRow& drive) {
  // ordered_json keeps the keys in the listed order, and the dump with indent -1 writes no line
  // breaks, so each drive is one JSON line.
  const nlohmann::ordered_json object = {
      {"type", "drive"},
      {"disk", drive.disk},
      {"volume", drive.volume},
      {"fileSystem", drive.fileSystem},
      {"totalBytes", drive.totalBytes},
      {"freeToCaller", drive.freeToCaller},
      {"freeBytes", drive.freeBytes},
  };
  // Texts from the system that are not valid UTF-8 are written with
  // U+FFFD in their place rather than failing the listing.
  return object.dump(-1, ' ', false,
                     nlohmann::ordered_json::error_handler_t::replace);
}

int RunDrivesCommand(bool json, const std::vector<std::string>& images) {
  std::optional<std::vector<DriveRow>> drives = ReadDrives();
  // A failure to list the system's drives ends the command at once; a failure of a single image
  // below does not.
  if (!drives) {
    PrintError("the engine could not list the drives");
    return kExitFailed;
  }
  int status = kExitDone;
  for (const std::string& image : images) {
    std::string problem;
    std::optional<std::vector<DriveRow>> rows = ReadImageDrives(image, problem);
    if (!rows) {
      PrintError(fmt::format("{}: {}", WithoutControlCharacters(image),
                             WithoutControlCharacters(problem)));
      // The image's problem is printed and the status set to failed, but the remaining images and
      // the system drives are still listed.
      status = kExitFailed;
      continue;
    }
    drives->insert(drives->end(), std::make_move_iterator(rows->begin()),
                   std::make_move_iterator(rows->end()));
  }
  if (json) {
    for (const DriveRow& drive : *drives) {
      fmt::print(stdout, "{}\n", FormatDriveJson(drive));
    }
  } else {
    fmt::print(stdout, "{}",
               FormatDriveTable(*drives, display::UserThousandsSeparator()));
  }
  // Checking the stream's error flag as well as the flush also catches a write that failed during
  // any earlier print.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    PrintError(fmt::format("cannot write the list: {}", std::strerror(errno)));
    return kExitFailed;
  }
  // Unmounted volumes are found by reading their devices, which only root
  // (or a member of the disk group) may do.
  if (CheckAdmin() == 0 && !json) {
    // Only the table form gets this note, and it goes to standard error, so --json output holds
    // drive objects alone.
    fmt::print(stderr,
               "undelex-cli: drives: block devices cannot be read without "
               "administrator rights; unmounted volumes are not listed and "
               "none can be scanned (run undelex-cli with sudo)\n");
  }
  return status;
}

void AddDrivesCommand(CLI::App& app, int& exitStatus) {
  struct Flags {
    bool json = false;
    std::vector<std::string> images;
  };
  // As with the other subcommands, the shared flags outlive this function so that the callback can
  // read what CLI11 parsed into them.
  auto flags = std::make_shared<Flags>();
  CLI::App* drives = app.add_subcommand(
      "drives",
      "List the NTFS and FAT volumes that can be scanned: mounted ones by "
      "their mount point, unmounted ones by their device, partitions of a "
      "whole disk as \"DISK, partition N\"; then the images given");
  drives->add_option("IMAGE", flags->images,
                     "Disk image files (or devices) to list too: a volume "
                     "as one row, a whole disk as one row per NTFS or FAT "
                     "partition");
  drives->add_flag("--json", flags->json,
                   "Print JSON Lines: one object per drive");
  drives->callback([flags, &exitStatus] {
    exitStatus = RunDrivesCommand(flags->json, flags->images);
  });
}

}  // namespace undel::cli
