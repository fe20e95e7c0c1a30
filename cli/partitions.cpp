/*
 * Reads a disk's partition table row by row from the engine and turns it into the text the command
 * line prints. ReadPartitions asks GetPartitionInfo for index 0, 1, 2, … until it answers 0.
 * DescribePartitions sums the rows up in one sentence, and DriveCaption spots "SOURCE/partition-N"
 * item paths and shows them through PartitionCaption.
 */
#include "cli/partitions.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "cli/text.h"
#include "display/format_size.h"
#include "interfaces/undelcore.h"

namespace undel::cli {

bool PartitionRow::isVolume() const {
  return state == kUndelPartitionInside || state == kUndelPartitionTruncated;
}

bool PartitionRow::scannable() const {
  return isVolume() && (fileSystem == "NTFS" || fileSystem == "FAT" ||
                        fileSystem == "FAT32" || fileSystem == "exFAT");
}

std::optional<DiskPartitions> ReadPartitions(const std::u16string& source) {
  DiskPartitions disk;
  // There is no upper bound: the loop stops at the first index the engine answers 0 for.
  for (uint32_t index = 0;; ++index) {
    EngineText kind;
    EngineText volumePath;
    EngineText fileSystem;
    PartitionRow row;
    if (GetPartitionInfo(source.c_str(), index, kind.slot(), &row.number,
                         volumePath.slot(), fileSystem.slot(), &row.startBytes,
                         &row.lengthBytes, &row.state) == 0) {
      break;
    }
    // Set again from every row; with no row returned it stays empty.
    disk.tableKind = kind.utf8();
    row.volumePath = volumePath.view();
    row.fileSystem = fileSystem.utf8();
    disk.rows.push_back(std::move(row));
  }
  // An empty table kind, which is what a source with no rows leaves, is reported as no partition
  // table.
  if (disk.tableKind.empty()) return std::nullopt;
  return disk;
}

std::string DescribePartitions(const DiskPartitions& disk) {
  const size_t count = disk.rows.size();
  std::string text = fmt::format("{} disk: {} partition{}", disk.tableKind,
                                 count, count == 1 ? "" : "s");
  // Also shown when every row is extended or past the end.
  if (std::none_of(disk.rows.begin(), disk.rows.end(),
                   [](const PartitionRow& row) { return row.scannable(); })) {
    text += ", none NTFS or FAT";
  }
  for (size_t i = 0; i < count; ++i) {
    const PartitionRow& row = disk.rows[i];
    text += i == 0 ? ": " : ", ";
    text += std::to_string(row.number) + " ";
    // Extended and past-the-end rows get only their word; continue skips the file system and size
    // part.
    switch (row.state) {
      case kUndelPartitionExtended:
        text += "extended";
        continue;
      case kUndelPartitionPastEnd:
        text += "past the end of the disk";
        continue;
      default:
        break;
    }
    text += fmt::format(
        "{} ({}{})",
        row.fileSystem.empty() ? "unknown"
                               : WithoutControlCharacters(row.fileSystem),
        display::FormatSize(row.lengthBytes, true, ""),
        row.state == kUndelPartitionTruncated ? ", cut short by the disk's end"
                                              : "");
  }
  return text;
}

std::string PartitionCaption(const std::string& source, uint32_t number) {
  return fmt::format("{}, partition {}", source, number);
}

std::string DriveCaption(const std::string& item) {
  constexpr std::string_view kPartitionName = "/partition-";
  const size_t at = item.rfind(kPartitionName);
  // With the marker at 0 there is no source path before it to check.
  if (at == std::string::npos || at == 0) return item;
  const std::string digits = item.substr(at + kPartitionName.size());
  // One to nine digits with no leading zero stay below 10^9, so stoul cannot throw and the value
  // fits uint32_t; "partition-07" is left as it is.
  if (digits.empty() || digits.size() > 9 || digits.front() == '0' ||
      !std::all_of(digits.begin(), digits.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return item;
  }
  // Only below a device or an image is it a partition path; anything else
  // is a real path that happens to end so.
  const std::string source = item.substr(0, at);
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0 ||
      (!S_ISBLK(info.st_mode) && !S_ISREG(info.st_mode))) {
    return item;
  }
  // "/dev/loop0/partition-12" becomes "/dev/loop0, partition 12".
  return PartitionCaption(source, static_cast<uint32_t>(std::stoul(digits)));
}

}  // namespace undel::cli
