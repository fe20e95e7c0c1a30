// The partition table of a whole disk or disk image, as the engine reads it
// (GetPartitionInfo), and how the command line names and describes its
// partitions.
#ifndef UNDELEX_CLI_PARTITIONS_H_
#define UNDELEX_CLI_PARTITIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace undel::cli {

struct PartitionRow {
  uint32_t number = 0;
  std::u16string volumePath;  // "SOURCE/partition-N", for the engine
  std::string fileSystem;     // "NTFS", "FAT", "FAT32", another name, or ""
  uint64_t startBytes = 0;
  uint64_t lengthBytes = 0;
  uint8_t state = 0;  // kUndelPartition…

  // A volume of NTFS or FAT that can be scanned.
  bool scannable() const;
  // A volume at all (not past the end, not an extended partition).
  bool isVolume() const;
};

struct DiskPartitions {
  std::string tableKind;  // "MBR", "GPT"
  std::vector<PartitionRow> rows;
};

// The partitions of `source`; nullopt when it holds no partition table (a
// volume, an empty disk) or cannot be read.
std::optional<DiskPartitions> ReadPartitions(const std::u16string& source);

// "GPT disk: 2 partitions, none NTFS or FAT: 1 ext4, 2 swap", "MBR disk: 3
// partitions: 1 FAT (16 MB), 2 extended, 5 NTFS (8 MB)": what a user is told
// of a disk given where a volume was expected.
std::string DescribePartitions(const DiskPartitions& disk);

// How a drive list shows a partition of a disk: "disk.img, partition 2".
std::string PartitionCaption(const std::string& source, uint32_t number);

// The caption of a drive list item: a partition path
// ("/dev/loop0/partition-1") as PartitionCaption shows it, any other item
// as it is.
std::string DriveCaption(const std::string& item);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_PARTITIONS_H_
