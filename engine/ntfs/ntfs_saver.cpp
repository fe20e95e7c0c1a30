#include "engine/ntfs/ntfs_saver.h"

#include <algorithm>
#include <span>

#include "engine/ntfs/file_record.h"
#include "engine/ntfs/record_decoder.h"

namespace undel::ntfs {

NtfsSaver::NtfsSaver(NtfsScanner& scanner, ErrorRecord& errors)
    : scanner_(scanner),
      errors_(errors),
      copier_(scanner, scanner.volumeReader(), errors,
              scanner.geometry().bytesPerSector),
      record_(scanner.geometry().recordBytes()) {}

uint64_t NtfsSaver::FileSize(const ResultNode& file) const {
  if (file.entry == nullptr) return 0;
  return DataSizeOf(*static_cast<const NtfsEntry*>(file.entry));
}

bool NtfsSaver::CopyFileData(const ResultNode& file,
                             const std::string& outputPath,
                             std::u16string_view shownName) {
  if (file.entry == nullptr) return false;
  const auto& entry = *static_cast<const NtfsEntry*>(file.entry);
  copier_.ResetUnreadable();
  if (entry.isResident) return WriteResident(entry, outputPath, shownName);
  return WriteNonResident(entry, outputPath, shownName);
}

bool NtfsSaver::WriteResident(const NtfsEntry& entry,
                              const std::string& outputPath,
                              std::u16string_view shownName) {
  const ExtentItem* item = entry.extents.firstExtent;
  if (item == nullptr || item->extent == nullptr || record_.empty()) {
    return false;
  }
  const Extent place = *item->extent;  // a copy: the record is packed
  const uint64_t sector = place.startCluster;
  const uint64_t valueOffset = place.clusterCount;
  const uint64_t size = DataSizeOf(entry);
  if (valueOffset > record_.size() || size > record_.size() - valueOffset) {
    return false;
  }

  bool saved = false;
  std::fill(record_.begin(), record_.end(), std::byte{0});
  // The read fails recorded; its zeros are not the file's data.
  if (scanner_.volumeReader().ReadSectors(sector, record_)) {
    const std::optional<FileRecordHeader> header = ReadRecordHeader(record_);
    const NtfsGeometry& geometry = scanner_.geometry();
    if (header && header->updateSequenceOffset <= geometry.bytesPerSector &&
        ApplyFixups(record_, header->updateSequenceOffset, geometry)) {
      OutputFile out;
      if (const int error = out.Create(outputPath); error != 0) {
        errors_.RecordSystemError(error);
      } else if (const int error = out.Write(std::span(record_).subspan(
                     static_cast<size_t>(valueOffset),
                     static_cast<size_t>(size)));
                 error != 0) {
        errors_.RecordSystemError(error);
        out.Discard();
      } else if (const int error = out.Close(); error != 0) {
        errors_.RecordSystemError(error);
        out.Discard();
      } else {
        saved = true;
      }
    }
  }
  scanner_.SetSaveRange(100, 100);
  if (saved) {
    scanner_.CountFileSaved();
    scanner_.SetSaveItemName(shownName);
  }
  return saved;
}

bool NtfsSaver::WriteNonResident(const NtfsEntry& entry,
                                 const std::string& outputPath,
                                 std::u16string_view shownName) {
  OutputFile out;
  if (const int error = out.Create(outputPath); error != 0) {
    errors_.RecordSystemError(error);
    return false;
  }
  const uint64_t size = DataSizeOf(entry);
  scanner_.SetSaveRange(0, size);
  scanner_.SetSaveItemName(shownName);

  const NtfsGeometry& geometry = scanner_.geometry();
  const uint64_t clusterBytes = geometry.clusterBytes();
  uint64_t written = 0;
  CopyOutcome outcome = CopyOutcome::kCopied;
  for (const ExtentItem* item = entry.extents.firstExtent;
       item != nullptr && written < size; item = item->next) {
    if (item->extent == nullptr) continue;
    const Extent extent = *item->extent;  // a copy: the record is packed
    uint64_t extentBytes = 0;
    if (__builtin_mul_overflow(extent.clusterCount, clusterBytes,
                               &extentBytes)) {
      extentBytes = UINT64_MAX;
    }
    const uint64_t limit = std::min(extentBytes, size - written);
    uint64_t start = 0;
    const bool addressable =
        !__builtin_mul_overflow(extent.startCluster, clusterBytes, &start);
    outcome = copier_.Copy(
        addressable ? std::optional<uint64_t>(start) : std::nullopt, limit, out,
        written);
    if (outcome != CopyOutcome::kCopied) break;
  }
  // Data that runs past the source's end keeps what the source holds; the
  // rest is counted as unreadable, never written as zeros.
  if (outcome == CopyOutcome::kSourceEnded) {
    copier_.CountUnreadable(size - written);
    outcome = CopyOutcome::kCopied;
  }
  bool saved = outcome == CopyOutcome::kCopied;
  // A file cut short by a failed write or by Stop goes: only whole files
  // stay in the target (a truncated copy under the file's own name would
  // pass for the real thing), and they are the ones counted as saved.
  if (outcome == CopyOutcome::kWriteFailed ||
      outcome == CopyOutcome::kStopped) {
    out.Discard();
  } else if (const int error = out.Close(); error != 0) {
    errors_.RecordSystemError(error);
    out.Discard();
    saved = false;
  }
  scanner_.SetSaveRange(size, size);
  if (saved) scanner_.CountFileSaved();
  return saved;
}

}  // namespace undel::ntfs
