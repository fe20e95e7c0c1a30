#include "engine/ntfs/found_blocks.h"

#include <algorithm>

#include "engine/ntfs/volume_bitmap.h"
#include "engine/tree.h"

namespace undel::ntfs {

uint64_t FoundBlocks::SourceClusters() const {
  const uint64_t clusterBytes = context_.geometry.clusterBytes();
  const uint64_t sourceBytes = context_.volume.SizeInBytes();
  if (sourceBytes == 0)
    return context_.geometry.volumeClusters();  // size unknown
  return std::min(
      context_.geometry.volumeClusters(),
      sourceBytes / clusterBytes + (sourceBytes % clusterBytes != 0));
}

std::vector<std::byte> FoundBlocks::MakeChunkBuffer() const {
  const uint64_t clusterBytes = context_.geometry.clusterBytes();
  const uint64_t clusters = std::min(
      kMaxChunkClusters, std::max<uint64_t>(kMaxChunkBytes / clusterBytes, 1));
  return std::vector<std::byte>(clusters * clusterBytes);
}

bool FoundBlocks::ScanClusterRun(uint64_t start, uint64_t end,
                                 std::vector<std::byte>& chunk,
                                 const BlockDecoder& decode) {
  // Clusters past the end of the source (an image cut short, a damaged
  // boot sector claiming more than the device holds) cannot be read: the
  // run stops there instead of spending the scan on reads that all fail.
  const uint64_t reachable = std::min(end, SourceClusters());
  if (reachable < end) {
    const uint64_t from = std::max(start, reachable);
    context_.volume.NoteOutOfReach(
        from * context_.geometry.clusterBytes(),
        (end - from) * context_.geometry.clusterBytes());
  }
  end = reachable;
  if (start >= end) return true;
  const uint64_t sectorsPerCluster = context_.geometry.sectorsPerCluster;
  const uint64_t sectorsPerRecord = context_.geometry.sectorsPerRecord;
  const uint32_t recordBytes = context_.geometry.recordBytes();
  const uint64_t clusterBytes = context_.geometry.clusterBytes();
  uint64_t maxChunk = chunk.size() / clusterBytes;
  // A record larger than a cluster spans whole clusters; chunks of whole
  // records keep every block at a whole-record step from the run's start.
  if (sectorsPerRecord > sectorsPerCluster) {
    const uint64_t clustersPerRecord = sectorsPerRecord / sectorsPerCluster;
    maxChunk =
        std::max(maxChunk / clustersPerRecord, uint64_t{1}) * clustersPerRecord;
    if (maxChunk * clusterBytes > chunk.size())
      chunk.resize(maxChunk * clusterBytes);
  }
  uint64_t done = 0;
  // A free gap of no more than one record cannot hold one worth reading.
  while ((end - start - done) * sectorsPerCluster > sectorsPerRecord) {
    const uint64_t clusters = std::min(maxChunk, end - start - done);
    const uint64_t sectors = clusters * sectorsPerCluster;
    if (sectors < sectorsPerRecord) break;
    const uint64_t firstSector = (start + done) * sectorsPerCluster;
    const std::span<std::byte> bytes =
        std::span(chunk).first(clusters * clusterBytes);
    // A chunk that cannot be read is retried record by record; what still
    // fails is zeros, never the bytes of the chunk before.
    context_.ReadRecords(firstSector,
                         bytes.first(sectors / sectorsPerRecord * recordBytes));
    const uint64_t blocks = sectors / sectorsPerRecord;
    for (uint64_t j = 0; j < blocks; ++j) {
      if (context_.reporter.PollPoint()) return false;
      decode(firstSector + j * sectorsPerRecord,
             bytes.subspan(j * recordBytes, recordBytes));
    }
    done += clusters;
    context_.reporter.SetProgressPosition(start + done);
  }
  return true;
}

NtfsEntry FoundBlocks::ScratchEntry() {
  NtfsEntry entry{};
  entry.isGenuine = 1;
  entry.isResident = 1;
  entry.initializedSize = UINT64_MAX;  // not known until $DATA is read
  return entry;
}

bool FoundBlocks::GradeFoundRecord(NtfsEntry& entry, bool isDirectory) const {
  if (isDirectory) return true;
  ExtentList& extents = entry.extents;
  if (entry.isResident) {
    // Resident data is in the record just read: as recoverable as it is.
    extents.freeClusters = extents.totalClusters;
    return true;
  }
  return CountFreeClusters(context_.volumeBitmap, extents);
}

ResultNode* FoundBlocks::KeepFoundNode(const NtfsEntry& entry,
                                       bool isDirectory) {
  NtfsEntry* kept = context_.results.NewNtfsEntry();
  *kept = entry;
  ResultNode* node = context_.results.NewNode();
  node->entry = kept;
  node->isDirectory = isDirectory ? 1 : 0;
  // Whatever is found outside the live $MFT is lost data.
  node->isDeleted = 1;
  node->isListed = 1;
  return node;
}

ResultNode* FoundBlocks::DecodeFoundBlock(RecordDecoder& decoder,
                                          std::span<std::byte> record,
                                          uint64_t sector) {
  // Most blocks of a volume are no records: they are decoded into scratch
  // records first, so that only a usable one takes room in the tree.
  NtfsEntry entry = ScratchEntry();
  ResultNode scratch{};
  if (!decoder.DecodeFoundRecord(sector, entry, scratch, record) ||
      !GradeFoundRecord(entry, scratch.isDirectory)) {
    return nullptr;
  }
  return KeepFoundNode(entry, scratch.isDirectory);
}

void FoundBlocks::CountFoundNode(const ResultNode& node) {
  if (node.isDirectory) {
    context_.reporter.FolderFound();
  } else {
    context_.reporter.FileFound(DisplayName(node.entry, kNtfsEntryKind));
  }
}

}  // namespace undel::ntfs
