/*
 * Builds the partition table of a whole disk or image in stages. A source that itself probes as a
 * file system is refused. Next the primary GPT is read directly through VolumeReader and the
 * gpt_table decoders. If that fails, libblkid's partition probe reads the table instead. Both
 * readers place sector ranges against the source's size with PlaceEntry. ReadPartitionTable then
 * probes each offered entry for a file system and sorts by number, and DescribePartitionTable
 * turns the result into one line.
 */
#include "engine/drives/partition_table.h"

#include <blkid/blkid.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/drives/file_system_probe.h"
#include "engine/drives/gpt_table.h"
#include "engine/error_record.h"
#include "engine/text.h"
#include "engine/volume_reader.h"

namespace undel::drives {
namespace {

struct ProbeDeleter {
  void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};

// libblkid gives partition starts and sizes in 512-byte sectors, whatever
// the device's sector size.
constexpr uint64_t kBlkidSectorBytes = 512;

// "dos" and "gpt" get the names users know; other libblkid names pass through, and a missing type
// becomes "unknown".
std::string TableKind(const char* blkidType) {
  if (blkidType == nullptr) return "unknown";
  const std::string type(blkidType);
  if (type == "dos") return "MBR";
  if (type == "gpt") return "GPT";
  return type;
}

// Places an entry of `sectorCount` sectors of `sectorBytes` from
// `startSector` against the source's size. Every product is checked: a
// table is data from the disk and may hold any number.
PartitionEntry PlaceEntry(uint32_t number, uint64_t startSector,
                          uint64_t sectorCount, uint64_t sourceBytes,
                          uint64_t sectorBytes = kBlkidSectorBytes) {
  PartitionEntry entry;
  entry.number = number;
  // An overflowing start is treated as past the end: start sector 2^60 at 4096 bytes wraps 64
  // bits, so the entry is kPastEnd instead of pointing at a small wrapped offset.
  if (__builtin_mul_overflow(startSector, sectorBytes, &entry.startBytes) ||
      entry.startBytes >= sourceBytes) {
    entry.state = PartitionState::kPastEnd;
    return entry;
  }
  // A length that overflows saturates, which still exceeds room and so marks the entry kTruncated.
  if (__builtin_mul_overflow(sectorCount, sectorBytes, &entry.tableBytes)) {
    entry.tableBytes = UINT64_MAX;
  }
  // startBytes is below sourceBytes here, so room is at least 1. Start sector 2048 (1 MiB) with
  // 4096 sectors (2 MiB) on a 2 MiB source gives room and length of 1 MiB, kTruncated.
  const uint64_t room = sourceBytes - entry.startBytes;
  entry.lengthBytes = std::min(entry.tableBytes, room);
  entry.state = entry.tableBytes > room ? PartitionState::kTruncated
                                        : PartitionState::kInside;
  return entry;
}

// The GPT from its primary header and entries, read by the engine itself
// (see gpt_table.h); nullopt when the source has no protective MBR or the
// primary header or entries do not check out, which leaves the table to
// libblkid (it also reads the backup header).
std::optional<PartitionTable> ReadPrimaryGpt(const std::string& sourcePath) {
  ErrorRecord errors;  // failures here are answered, not recorded
  VolumeReader source(errors);
  // Tables are read from whole sources only: a partition path names a
  // volume, never a disk of its own.
  if (!source.Open(FromUtf8(sourcePath)) || !source.isWholeSource()) {
    return std::nullopt;
  }
  // The protective MBR is checked from the first 512 bytes, before the block size is known.
  std::vector<std::byte> block(kGptBlockBytes);
  if (!source.ReadAt(0, block) || !IsProtectiveMbr(block)) return std::nullopt;
  std::optional<GptHeader> header;
  uint64_t blockBytes = 0;
  // Each candidate size reads its own LBA 1, at a byte offset equal to the size; the first that
  // holds a valid header fixes the block size, for example 4096 when the header lies at byte 4096.
  for (const uint64_t size : kGptBlockSizes) {
    block.resize(size);
    if (source.ReadAt(size, block) && (header = ParseGptHeader(block))) {
      blockBytes = size;
      break;
    }
  }
  uint64_t entriesOffset = 0;
  // entriesLba comes from the disk; an offset that wraps 64 bits leaves the table to libblkid.
  if (!header ||
      __builtin_mul_overflow(header->entriesLba, blockBytes, &entriesOffset)) {
    return std::nullopt;
  }
  std::vector<std::byte> entryArray(header->entryArrayBytes());
  // A failed read, such as entries beyond the end of a cut-short image, also falls back to
  // libblkid.
  if (!source.ReadAt(entriesOffset, entryArray)) return std::nullopt;
  const std::optional<std::vector<GptEntry>> entries =
      ParseGptEntries(entryArray, *header);
  if (!entries) return std::nullopt;
  PartitionTable table;
  table.kind = "GPT";
  table.sourceBytes = source.SizeInBytes();
  for (const GptEntry& entry : *entries) {
    // lastLba >= firstLba, so the count is at least 1; only the whole range
    // of 2^64 blocks would wrap to 0.
    uint64_t count = entry.lastLba - entry.firstLba + 1;
    if (count == 0) count = UINT64_MAX;
    // GPT counts in the block size found above, not libblkid's 512-byte sectors, so blockBytes is
    // passed on.
    table.entries.push_back(PlaceEntry(entry.number, entry.firstLba, count,
                                       table.sourceBytes, blockBytes));
  }
  return table;
}

std::optional<PartitionTable> ReadTableWithBlkid(
    const std::string& sourcePath) {
  std::unique_ptr<blkid_struct_probe, ProbeDeleter> probe(
      blkid_new_probe_from_filename(sourcePath.c_str()));
  if (!probe) return std::nullopt;
  // Superblock probing is off because only the table is wanted; each entry's file system is probed
  // later.
  blkid_probe_enable_superblocks(probe.get(), 0);
  blkid_probe_enable_partitions(probe.get(), 1);
  blkid_probe_set_partitions_flags(probe.get(), BLKID_PARTS_ENTRY_DETAILS);
  const blkid_partlist list = blkid_probe_get_partitions(probe.get());
  if (list == nullptr) return std::nullopt;
  const blkid_parttable root = blkid_partlist_get_table(list);
  if (root == nullptr) return std::nullopt;

  PartitionTable table;
  table.kind = TableKind(blkid_parttable_get_type(root));
  const blkid_loff_t size = blkid_probe_get_size(probe.get());
  // An unknown size of 0 or below leaves sourceBytes 0, which makes every entry kPastEnd.
  table.sourceBytes = size > 0 ? static_cast<uint64_t>(size) : 0;
  const int count = blkid_partlist_numof_partitions(list);
  for (int index = 0; index < count; ++index) {
    const blkid_partition partition = blkid_partlist_get_partition(list, index);
    if (partition == nullptr) continue;
    const int number = blkid_partition_get_partno(partition);
    const blkid_loff_t start = blkid_partition_get_start(partition);
    const blkid_loff_t sectors = blkid_partition_get_size(partition);
    // Negative values are skipped rather than cast, where they would become huge unsigned numbers.
    if (number <= 0 || start < 0 || sectors < 0) continue;
    PartitionEntry entry =
        PlaceEntry(static_cast<uint32_t>(number), static_cast<uint64_t>(start),
                   static_cast<uint64_t>(sectors), table.sourceBytes);
    // An extended partition past the end stays kPastEnd, so it is reported as lying past the end
    // rather than as a container.
    if (blkid_partition_is_extended(partition) &&
        entry.state != PartitionState::kPastEnd) {
      entry.state = PartitionState::kContainer;
    }
    table.entries.push_back(std::move(entry));
  }
  return table;
}

}  // namespace

// The first entry with that number is returned; with duplicate numbers, the later ones are never
// found.
const PartitionEntry* PartitionTable::Find(uint32_t number) const {
  for (const PartitionEntry& entry : entries) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

std::optional<PartitionTable> ReadPartitionTable(
    const std::string& sourcePath) {
  // A source whose first sector already holds a file system is a volume, so it is not read as a
  // disk.
  if (ProbeFileSystem(sourcePath)) return std::nullopt;
  std::optional<PartitionTable> table = ReadPrimaryGpt(sourcePath);
  // libblkid is the fallback for every other table kind and for a GPT whose primary header or
  // entries do not check out.
  if (!table) table = ReadTableWithBlkid(sourcePath);
  if (!table) return std::nullopt;
  for (PartitionEntry& entry : table->entries) {
    // Entries past the end and containers are not probed and keep an empty fileSystem.
    if (!entry.offered()) continue;
    if (const std::optional<ProbedFileSystem> probed = ProbeFileSystemAt(
            sourcePath, entry.startBytes, entry.lengthBytes)) {
      entry.fileSystem = FileSystemName(*probed);
    }
  }
  // Neither reader promises number order, so sorting makes entries and the description follow
  // their numbers, 1 before 5.
  std::sort(table->entries.begin(), table->entries.end(),
            [](const PartitionEntry& a, const PartitionEntry& b) {
              return a.number < b.number;
            });
  return table;
}

std::string DescribePartitionTable(const PartitionTable& table) {
  const size_t count = table.entries.size();
  std::string text = table.kind + " disk: " + std::to_string(count) +
                     (count == 1 ? " partition" : " partitions");
  // The remark is added whenever no offered entry holds a scannable file system, so an empty table
  // reads "GPT disk: 0 partitions, none NTFS or FAT".
  const bool anyScannable = std::any_of(
      table.entries.begin(), table.entries.end(),
      [](const PartitionEntry& entry) {
        return entry.offered() && IsScannableFileSystem(entry.fileSystem);
      });
  if (!anyScannable) text += ", none NTFS or FAT";
  // With no entries there is no list to follow a colon.
  if (count == 0) return text;
  text += ": ";
  for (size_t i = 0; i < count; ++i) {
    const PartitionEntry& entry = table.entries[i];
    if (i > 0) text += ", ";
    text += std::to_string(entry.number) + " ";
    switch (entry.state) {
      case PartitionState::kContainer:
        text += "extended";
        break;
      case PartitionState::kPastEnd:
        text += "past the end of the disk";
        break;
      case PartitionState::kTruncated:
        text += (entry.fileSystem.empty() ? "unknown" : entry.fileSystem) +
                " (cut short by the end of the disk)";
        break;
      case PartitionState::kInside:
        text += entry.fileSystem.empty() ? "unknown" : entry.fileSystem;
        break;
    }
  }
  return text;
}

}  // namespace undel::drives
