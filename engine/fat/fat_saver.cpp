#include "engine/fat/fat_saver.h"

#include <algorithm>
#include <span>

#include "engine/bytes.h"
#include "engine/save/copy_end.h"

namespace undel::fat {
namespace {

// Offset of the file size in a 32-byte directory entry.
constexpr size_t kDirEntrySizeOffset = 28;

}  // namespace

uint32_t DirEntrySize(const FatEntry& entry) {
  uint8_t raw[32];
  std::copy(std::begin(entry.dirEntry), std::end(entry.dirEntry), raw);
  return LeReader(std::as_bytes(std::span(raw)))
      .Read<uint32_t>(kDirEntrySizeOffset)
      .value_or(0);
}

FatSaver::FatSaver(FatScanner& scanner, ErrorRecord& errors)
    : scanner_(scanner),
      copier_(scanner.volumeReader(), errors,
              scanner.geometry().bytesPerSector) {}

uint64_t FatSaver::FileSize(const ResultNode& file) const {
  if (file.entry == nullptr) return 0;
  return DirEntrySize(*static_cast<const FatEntry*>(file.entry));
}

CopyOutcome FatSaver::CopyRun(uint64_t cluster, uint64_t length, ByteSink& sink,
                              uint64_t& written) {
  return copier_.Copy(scanner_.geometry().ClusterToByte(cluster), length, sink,
                      written);
}

DataEnd FatSaver::WriteFileData(const ResultNode& file, ByteSink& sink) {
  if (file.entry == nullptr) return DataEnd::kDamaged;
  const auto& entry = *static_cast<const FatEntry*>(file.entry);
  const uint64_t size = DirEntrySize(entry);
  copier_.ResetUnreadable();

  const FatGeometry& geometry = scanner_.geometry();
  const uint64_t clusterBytes = geometry.clusterBytes();
  uint64_t written = 0;
  uint64_t nextCluster = 0;  // the cluster after the last extent
  bool hadExtent = false;
  CopyOutcome outcome = CopyOutcome::kCopied;
  for (const ExtentItem* item = entry.extents.firstExtent;
       item != nullptr && outcome == CopyOutcome::kCopied && !sink.Done();
       item = item->next) {
    if (item->extent == nullptr) continue;
    const Extent extent = *item->extent;     // a copy: the record is packed
    if (extent.clusterCount == 0) continue;  // a file of size 0
    // Extents come from the scan, checked against the volume: their
    // clusters are below 2^32.
    const uint64_t extentBytes = extent.clusterCount * clusterBytes;
    outcome = CopyRun(extent.startCluster,
                      std::min(extentBytes, size - written), sink, written);
    nextCluster = extent.startCluster + extent.clusterCount;
    hadExtent = true;
  }
  // A live file whose chain ends before its size: the rest is read on from
  // the cluster after the chain, as far as the volume goes.
  if (outcome == CopyOutcome::kCopied && hadExtent && written < size &&
      !sink.Done() && nextCluster < geometry.tableEntries()) {
    const uint64_t rest =
        (geometry.tableEntries() - nextCluster) * clusterBytes;
    outcome =
        CopyRun(nextCluster, std::min(size - written, rest), sink, written);
  }

  // A file whose clusters run past the source's end (or past the volume)
  // keeps what was there; the rest is counted as unreadable.
  return EndOfFileData(outcome, written, size, sink, copier_);
}

}  // namespace undel::fat
