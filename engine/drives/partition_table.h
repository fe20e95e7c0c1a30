// The partition table of a whole disk or a disk image (MBR with its
// extended and logical partitions, GPT), as libblkid reads it, with every
// entry checked against the size of the source.
#ifndef UNDELEX_ENGINE_DRIVES_PARTITION_TABLE_H_
#define UNDELEX_ENGINE_DRIVES_PARTITION_TABLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace undel::drives {

enum class PartitionState : uint8_t {
  // Lies wholly inside the source: offered as a volume.
  kInside = 0,
  // Starts inside the source but the table gives it more sectors than the
  // source has (an image cut short by a failing disk): offered as a volume
  // of the part that is there.
  kTruncated = 1,
  // Starts at or past the end of the source: reported, never read.
  kPastEnd = 2,
  // An MBR extended partition: the container of the logical partitions,
  // not a volume.
  kContainer = 3,
};

struct PartitionEntry {
  // The number Linux and fdisk give it: MBR primaries 1-4, logical
  // partitions from 5 on; GPT the entry's number.
  uint32_t number = 0;
  uint64_t startBytes = 0;
  uint64_t tableBytes = 0;   // the length the table gives
  uint64_t lengthBytes = 0;  // the part of it inside the source
  PartitionState state = PartitionState::kInside;
  // What it holds (FileSystemName): "NTFS", "FAT", "FAT32", "ext4"...; ""
  // when nothing is recognised or the entry is not offered.
  std::string fileSystem;

  bool offered() const {
    return state == PartitionState::kInside ||
           state == PartitionState::kTruncated;
  }
};

struct PartitionTable {
  std::string kind;  // "MBR", "GPT", or libblkid's name of another kind
  uint64_t sourceBytes = 0;
  std::vector<PartitionEntry> entries;  // in the order of their numbers

  const PartitionEntry* Find(uint32_t number) const;
};

// Reads the partition table of `sourcePath` (a block device or an image
// file, opened read-only). nullopt when it cannot be read, when a file
// system starts at its first sector (the source is a volume, not a disk:
// a FAT boot sector carries the same 0x55AA mark as an MBR), or when no
// table is found. A GPT whose primary header and entries check out is read
// by the engine (gpt_table.h: libblkid leaves out entries past the usable
// area and refuses a disk cut short); every other table, and a GPT whose
// primary header is damaged (read from its backup at the end of the disk),
// is read by libblkid.
std::optional<PartitionTable> ReadPartitionTable(const std::string& sourcePath);

// One line for a user: "GPT disk: 2 partitions, none NTFS or FAT",
// "MBR disk: 3 partitions: 1 FAT, 2 extended, 5 NTFS".
std::string DescribePartitionTable(const PartitionTable& table);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_PARTITION_TABLE_H_
