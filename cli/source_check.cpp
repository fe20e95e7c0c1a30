/*
 * Decides whether SOURCE can be scanned and which UTF-16 path the engine gets for it. CheckSource
 * stats the path first; a path with no file may still be a partition path the engine knows. It
 * then requires valid UTF-8, tests that devices and images open for reading, and hands --partition
 * or --offset to CheckSelection. Otherwise it maps a folder listed as a mount point to its device
 * and refuses a whole disk that carries a partition table. The engine's drive list and drive
 * information answer the questions about mount points and partition paths; ReadPartitions reads
 * the tables.
 */
#include "cli/source_check.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "cli/partitions.h"
#include "cli/text.h"
#include "interfaces/undelcore.h"

namespace undel::cli {
namespace {

// The device behind a mount point that the drive list holds (an item of
// `undelex-cli drives`), or nullopt when the folder is not one of them.
std::optional<std::u16string> DeviceOfListedMount(
    const std::u16string& folder) {
  std::u16string item = folder;
  // Both "/mnt/usb" and "/mnt/usb/" become "/mnt/usb/" before they are compared with the names in
  // the drive list.
  if (item.empty() || item.back() != u'/') item += u'/';
  void* cursor = nullptr;
  // Without a drive list, no folder counts as a mount point.
  if (!GetDriverList(&cursor)) return std::nullopt;
  char16_t name[kUndelTextBuffer];
  char16_t* nameBuffer = name;
  // GetDriverName writes each entry into `name` and advances `cursor`. The comparison reads `name`
  // up to its terminating zero.
  while (GetDriverName(&cursor, &nameBuffer)) {
    if (item != name) continue;
    char16_t device[kUndelTextBuffer] = {};
    char16_t fileSystem[kUndelFsNameBuffer] = {};
    char16_t* deviceBuffer = device;
    char16_t* fileSystemBuffer = fileSystem;
    uint64_t total = 0, freeToCaller = 0, freeBytes = 0;
    // Only the device name is used; the other outputs are filled because the call requires them. A
    // failed call for a matching entry gives nullopt instead of trying later entries.
    if (!GetDriverInfo(name, &deviceBuffer, &fileSystemBuffer, &total,
                       &freeToCaller, &freeBytes)) {
      return std::nullopt;
    }
    return std::u16string(device);
  }
  return std::nullopt;
}

// A partition path that the engine takes ("disk.img/partition-2"): the
// engine's drive information answers for it.
bool IsVolumeInside(const std::u16string& path) {
  EngineText volume;
  EngineText fileSystem;
  uint64_t total = 0, freeToCaller = 0, freeBytes = 0;
  // A nonzero answer is the only test, so any path the engine has drive information for counts as
  // a volume.
  return GetDriverInfo(path.c_str(), volume.slot(), fileSystem.slot(), &total,
                       &freeToCaller, &freeBytes) != 0;
}

// Why the user cannot read a block device or image file, or nullopt when
// it opens. Block devices are readable by root (and the disk group) only:
// that refusal tells the user what to do about it.
std::optional<std::string> ReadRefusal(const std::string& source) {
  int descriptor;
  // The open is retried while a signal interrupts it.
  do {
    descriptor = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor >= 0) {
    ::close(descriptor);
    return std::nullopt;
  }
  const int openError = errno;
  // Lack of permission gets the hint to use sudo; any other error is passed on with its system
  // text.
  if (openError == EACCES || openError == EPERM) {
    return std::string(kNeedsAdministratorRights);
  }
  return fmt::format("cannot be opened: {}", std::strerror(openError));
}

// SOURCE with --partition or --offset.
CheckedSource CheckSelection(const struct stat& info,
                             const std::u16string& path,
                             const SourceSelection& selection) {
  CheckedSource checked;
  // With a selection, folders, character devices and other kinds are refused before anything is
  // read.
  if (!S_ISBLK(info.st_mode) && !S_ISREG(info.st_mode)) {
    checked.problem =
        "--partition and --offset take a block device or an image file";
    return checked;
  }
  if (selection.offset) {
    const uint64_t offset = *selection.offset;
    // The end-of-file test applies only to images, whose size stat reports. For a 1,000,000-byte
    // image, --offset 1000000 is refused and --offset 999999 is accepted. On block devices,
    // st_size gives no such bound.
    if (S_ISREG(info.st_mode) &&
        offset >= static_cast<uint64_t>(info.st_size)) {
      checked.problem = fmt::format(
          "--offset {} lies at or past the end of the file ({} bytes)", offset,
          static_cast<uint64_t>(info.st_size));
      return checked;
    }
    checked.usable = true;
    // A 1048576 offset on "disk.img" gives "disk.img/offset-1048576". The decimal digits are
    // ASCII, so the conversion always has a value.
    checked.volumePath =
        path + u"/offset-" + *Utf8ToUtf16(std::to_string(offset));
    return checked;
  }
  // This function is reached only with a partition or an offset, and an offset has returned above,
  // so the partition is set here.
  const uint32_t number = *selection.partition;
  const std::optional<DiskPartitions> disk = ReadPartitions(path);
  if (!disk) {
    checked.problem = "holds no partition table (--partition needs one)";
    return checked;
  }
  // The default reason holds when no row has this number. A row with the number that is not a
  // volume replaces it, and the loop goes on, so a later volume row with the same number still
  // wins.
  std::string why = fmt::format("no partition {} to scan", number);
  for (const PartitionRow& row : disk->rows) {
    if (row.number != number) continue;
    if (row.isVolume()) {
      checked.usable = true;
      checked.volumePath = row.volumePath;
      return checked;
    }
    // Any non-volume row that is not the extended container is reported as starting past the end
    // of the disk.
    why = row.state == kUndelPartitionExtended
              ? fmt::format(
                    "partition {} is an extended partition (the "
                    "container of the logical ones), not a volume",
                    number)
              : fmt::format("partition {} starts past the end of the disk",
                            number);
  }
  // The refusal always ends with the list of the partitions the table holds.
  checked.problem = fmt::format("{}; {}", why, DescribePartitions(*disk));
  return checked;
}

}  // namespace

CheckedSource CheckSource(const std::string& source,
                          const SourceSelection& selection) {
  CheckedSource checked;
  std::optional<std::u16string> path = Utf8ToUtf16(source);
  struct stat info {};
  // stat takes the UTF-8 bytes as given, so a file is found even when its name fails to convert.
  if (::stat(source.c_str(), &info) != 0) {
    // errno is saved before the engine query below, which could change it.
    const int statError = errno;
    // No file has this path; the engine may know it as a partition.
    if (path && !selection.partition && !selection.offset &&
        IsVolumeInside(*path)) {
      checked.usable = true;
      checked.volumePath = std::move(*path);
      return checked;
    }
    checked.problem = std::strerror(statError);
    return checked;
  }
  // A file that exists but whose name does not convert is refused, so that no other file is named
  // through the conversion.
  if (!path) {
    checked.problem = "the path is not valid UTF-8";
    return checked;
  }
  // Only devices and images are opened here. A folder's device is tested further down, because the
  // folder itself opens without rights.
  if (S_ISBLK(info.st_mode) || S_ISREG(info.st_mode)) {
    if (std::optional<std::string> refusal = ReadRefusal(source)) {
      checked.problem = std::move(*refusal);
      return checked;
    }
  }
  // The read test comes before the selection, so a device the user cannot open is reported as such
  // even with --partition.
  if (selection.partition || selection.offset) {
    return CheckSelection(info, *path, selection);
  }
  if (S_ISDIR(info.st_mode)) {
    // A mount point listed by `drives` stands for the device mounted there.
    if (std::optional<std::u16string> device = DeviceOfListedMount(*path)) {
      if (std::optional<std::string> refusal =
              ReadRefusal(Utf16ToUtf8(*device))) {
        checked.problem = std::move(*refusal);
        return checked;
      }
      checked.usable = true;
      checked.volumePath = std::move(*device);
      return checked;
    }
    checked.problem =
        "is a folder, not a block device or an image file (nor the mount "
        "point of a FAT or NTFS volume)";
    return checked;
  }
  if (!S_ISBLK(info.st_mode) && !S_ISREG(info.st_mode)) {
    checked.problem = "not a block device or an image file";
    return checked;
  }
  // A whole disk is not a volume: the user names one of its partitions.
  if (const std::optional<DiskPartitions> disk = ReadPartitions(*path)) {
    checked.problem = DescribePartitions(*disk);
    if (std::any_of(disk->rows.begin(), disk->rows.end(),
                    [](const PartitionRow& row) { return row.scannable(); })) {
      checked.problem += "; choose one with --partition N";
    }
    return checked;
  }
  // With no table, the source is taken to be a volume itself.
  checked.usable = true;
  checked.volumePath = std::move(*path);
  return checked;
}

std::string SourceCaption(const std::string& source,
                          const SourceSelection& selection) {
  if (selection.partition) {
    // The partition caption comes from PartitionCaption; the offset caption is built here, for
    // example "disk.img, offset 1048576".
    return PartitionCaption(source, *selection.partition);
  }
  if (selection.offset) {
    return fmt::format("{}, offset {}", source, *selection.offset);
  }
  return source;
}

void AddSourceSelectionOptions(CLI::App& command, SourceSelection& selection) {
  CLI::Option* partition = command.add_option(
      "--partition", selection.partition,
      "Partition N of a whole disk or disk image, numbered as `drives` and "
      "fdisk show it");
  CLI::Option* offset = command.add_option(
      "--offset", selection.offset,
      "The volume starting this many bytes into a whole disk or disk image");
  // Each option excludes the other, so CLI11 refuses --partition and --offset together, and
  // CheckSelection sees at most one of them.
  partition->excludes(offset);
  offset->excludes(partition);
}

}  // namespace undel::cli
