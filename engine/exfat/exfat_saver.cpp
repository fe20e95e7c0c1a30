#include "engine/exfat/exfat_saver.h"

#include <algorithm>

#include "engine/save/copy_end.h"

namespace undel::exfat {

ExfatSaver::ExfatSaver(VolumeReader& volume, const ExfatGeometry& geometry,
                       ErrorRecord& errors)
    : geometry_(geometry),
      copier_(volume, errors,
              static_cast<uint32_t>(geometry.bytesPerSector())) {}

uint64_t ExfatSaver::FileSize(const ResultNode& file) const {
  if (file.entry == nullptr) return 0;
  return static_cast<const ExfatEntry*>(file.entry)->dataLength;
}

DataEnd ExfatSaver::WriteFileData(const ResultNode& file, ByteSink& sink) {
  if (file.entry == nullptr) return DataEnd::kDamaged;
  const auto& entry = *static_cast<const ExfatEntry*>(file.entry);
  // Copies: the record is packed, a reference into it would be misaligned.
  const uint64_t size = entry.dataLength;
  const uint64_t validDataLength = entry.validDataLength;
  const uint64_t valid = std::min(validDataLength, size);
  copier_.ResetUnreadable();

  const uint64_t clusterBytes = geometry_.clusterBytes();
  uint64_t written = 0;
  CopyOutcome outcome = CopyOutcome::kCopied;
  for (const ExtentItem* item = entry.extents.firstExtent;
       item != nullptr && outcome == CopyOutcome::kCopied && written < valid &&
       !sink.Done();
       item = item->next) {
    if (item->extent == nullptr) continue;
    const Extent extent = *item->extent;  // a copy: the record is packed
    if (extent.clusterCount == 0 ||
        !geometry_.IsValidCluster(extent.startCluster)) {
      continue;
    }
    // Extents come from the scan, inside the heap: no product wraps.
    const uint64_t extentBytes = extent.clusterCount * clusterBytes;
    outcome =
        copier_.Copy(geometry_.ClusterToByte(extent.startCluster),
                     std::min(extentBytes, valid - written), sink, written);
  }
  // Past the valid data length the file reads as zeros.
  if (outcome == CopyOutcome::kCopied && written >= valid && written < size) {
    outcome = copier_.WriteZeros(size - written, sink, written);
  }
  // A file whose clusters run past the source's end keeps what was there;
  // what its runs do not reach up to the valid length is unreadable.
  return EndOfFileData(outcome, written, valid, sink, copier_);
}

}  // namespace undel::exfat
