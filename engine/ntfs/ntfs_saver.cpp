#include "engine/ntfs/ntfs_saver.h"

#include <algorithm>
#include <cerrno>
#include <span>

#include "engine/ntfs/file_record.h"
#include "engine/ntfs/lznt1.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/vcn_cursor.h"
#include "engine/save/copy_end.h"

namespace undel::ntfs {
namespace {

// NTFS compresses in units of 16 clusters of at most 4 KiB. Larger units
// are allowed up to this size (one unit is held in memory twice); a unit
// field asking for more is damage.
constexpr unsigned kLargestUnitShift = 8;
constexpr uint64_t kLargestUnitBytes = 1 << 20;

// The part of `length` bytes starting at file offset `position` that lies
// before `validLength`; the rest reads as zeros.
uint64_t ValidPart(uint64_t position, uint64_t length, uint64_t validLength) {
  if (position >= validLength) return 0;
  return std::min(length, validLength - position);
}

}  // namespace

NtfsSaver::NtfsSaver(NtfsScanner& scanner, ErrorRecord& errors)
    : scanner_(scanner),
      errors_(errors),
      copier_(scanner.volumeReader(), errors,
              scanner.geometry().bytesPerSector),
      record_(scanner.geometry().recordBytes()) {}

uint64_t NtfsSaver::FileSize(const ResultNode& file) const {
  if (file.entry == nullptr) return 0;
  return DataSizeOf(*static_cast<const NtfsEntry*>(file.entry));
}

DataEnd NtfsSaver::WriteFileData(const ResultNode& file, ByteSink& sink) {
  if (file.entry == nullptr) return DataEnd::kDamaged;
  const auto& entry = *static_cast<const NtfsEntry*>(file.entry);
  copier_.ResetUnreadable();
  if (entry.isResident) return WriteResident(entry, sink);
  uint64_t written = 0;
  const uint64_t size = DataSizeOf(entry);
  return entry.compressionUnitShift != 0
             ? WriteCompressedUnits(entry, size, sink, written)
             : WriteExtents(entry, size, sink, written);
}

DataEnd NtfsSaver::WriteResident(const NtfsEntry& entry, ByteSink& sink) {
  const ExtentItem* item = entry.extents.firstExtent;
  // A record with no unnamed data stream at all ($Extend's index files,
  // for one) holds no bytes: it is listed with size 0 and written empty.
  if (item == nullptr && DataSizeOf(entry) == 0) return DataEnd::kWritten;
  if (item == nullptr || item->extent == nullptr || record_.empty()) {
    return DataEnd::kDamaged;
  }
  const Extent place = *item->extent;  // a copy: the record is packed
  if (!ExtentIsResident(&place)) return DataEnd::kDamaged;
  const uint64_t sector = ResidentExtentSector(&place);
  const uint64_t valueOffset = place.clusterCount;
  const uint64_t size = DataSizeOf(entry);
  if (valueOffset > record_.size() || size > record_.size() - valueOffset) {
    return DataEnd::kDamaged;
  }
  std::fill(record_.begin(), record_.end(), std::byte{0});
  // The read fails recorded; its zeros are not the file's data.
  if (!scanner_.volumeReader().ReadSectors(sector, record_)) {
    return scanner_.volumeReader().sourceGone() ? DataEnd::kFailed
                                                : DataEnd::kDamaged;
  }
  const std::optional<FileRecordHeader> header = ReadRecordHeader(record_);
  const NtfsGeometry& geometry = scanner_.geometry();
  if (!header || header->updateSequenceOffset > geometry.bytesPerSector ||
      !ApplyFixups(record_, header->updateSequenceOffset, geometry)) {
    return DataEnd::kDamaged;
  }
  uint64_t written = 0;
  const CopyOutcome outcome = copier_.WriteBytes(
      std::span(record_).subspan(static_cast<size_t>(valueOffset),
                                 static_cast<size_t>(size)),
      sink, written);
  return EndOfFileData(outcome, written, size, sink, copier_);
}

DataEnd NtfsSaver::WriteExtents(const NtfsEntry& entry, uint64_t size,
                                ByteSink& sink, uint64_t& written) {
  const uint64_t clusterBytes = scanner_.geometry().clusterBytes();
  const uint64_t initializedSize = entry.initializedSize;  // packed field
  const uint64_t validLength = std::min(size, initializedSize);
  for (const ExtentItem* item = entry.extents.firstExtent;
       item != nullptr && written < size && !sink.Done(); item = item->next) {
    if (item->extent == nullptr) continue;
    const Extent extent = *item->extent;  // a copy: the record is packed
    // Data in a record has no place among runs of clusters: the record
    // that says so is damaged.
    if (ExtentIsResident(&extent)) return DataEnd::kDamaged;
    uint64_t extentBytes = 0;
    if (__builtin_mul_overflow(extent.clusterCount, clusterBytes,
                               &extentBytes)) {
      extentBytes = UINT64_MAX;
    }
    const uint64_t limit = std::min(extentBytes, size - written);
    // A hole has nothing to read, and neither has what lies past the valid
    // length.
    const uint64_t copied =
        ExtentIsSparse(&extent) ? 0 : ValidPart(written, limit, validLength);
    uint64_t start = 0;
    const bool addressable =
        !__builtin_mul_overflow(extent.startCluster, clusterBytes, &start);
    CopyOutcome outcome = copier_.Copy(
        addressable ? std::optional<uint64_t>(start) : std::nullopt, copied,
        sink, written);
    if (outcome == CopyOutcome::kCopied) {
      outcome = copier_.WriteZeros(limit - copied, sink, written);
    }
    // A stop, a failure, or runs past the source's end (an image cut
    // short): there the file keeps what the source holds, and the rest
    // counts as unreadable.
    if (outcome != CopyOutcome::kCopied) {
      return EndOfFileData(outcome, written, size, sink, copier_);
    }
  }
  return DataEnd::kWritten;
}

void NtfsSaver::ReadUnitClusters(const std::vector<Extent>& runs) {
  const NtfsGeometry& geometry = scanner_.geometry();
  const uint64_t clusterBytes = geometry.clusterBytes();
  std::fill(stored_.begin(), stored_.end(), std::byte{0});
  size_t filled = 0;
  for (const Extent& run : runs) {
    // The runs of one unit add up to less than the unit: the pieces fit.
    const std::span<std::byte> piece = std::span(stored_).subspan(
        filled, static_cast<size_t>(run.clusterCount * clusterBytes));
    filled += piece.size();
    uint64_t sector = 0;
    if (__builtin_mul_overflow(run.startCluster, geometry.sectorsPerCluster,
                               &sector)) {
      errors_.RecordSystemError(EOVERFLOW);
      continue;
    }
    // What cannot be read stays zeros and is counted; a compressed unit
    // with such a hole usually fails to decompress and fails the file.
    if (!scanner_.volumeReader().ReadSectors(sector, piece)) {
      copier_.CountUnreadable(piece.size());
    }
  }
}

DataEnd NtfsSaver::WriteCompressedUnits(const NtfsEntry& entry, uint64_t size,
                                        ByteSink& sink, uint64_t& written) {
  const uint64_t clusterBytes = scanner_.geometry().clusterBytes();
  const unsigned shift = entry.compressionUnitShift;
  if (shift > kLargestUnitShift ||
      (clusterBytes << shift) > kLargestUnitBytes) {
    errors_.RecordEngineError(EngineError::kCompressedDataBad);
    return DataEnd::kDamaged;
  }
  const uint64_t unitClusters = uint64_t{1} << shift;
  const size_t unitBytes = static_cast<size_t>(clusterBytes << shift);
  stored_.resize(unitBytes);
  unit_.resize(unitBytes);
  const uint64_t initializedSize = entry.initializedSize;  // packed field
  const uint64_t validLength = std::min(size, initializedSize);
  VcnCursor cursor(entry.extents);
  while (written < size && !sink.Done()) {
    const std::vector<Extent> pieces = cursor.Take(unitClusters);
    std::vector<Extent> runs;
    uint64_t storedClusters = 0;
    for (const Extent& piece : pieces) {
      if (ExtentIsResident(&piece)) return DataEnd::kDamaged;
      if (ExtentIsSparse(&piece)) continue;
      runs.push_back(piece);
      storedClusters += piece.clusterCount;
    }
    const uint64_t length = std::min<uint64_t>(unitBytes, size - written);
    // A unit wholly outside what the sink takes is neither read nor
    // decompressed; one it takes any part of is made whole.
    if (sink.Unneeded(length) == length) {
      sink.PassOver(length);
      written += length;
      continue;
    }
    const uint64_t valid = ValidPart(written, length, validLength);
    CopyOutcome outcome = CopyOutcome::kCopied;
    if (storedClusters == 0 || valid == 0) {
      outcome = copier_.WriteZeros(length, sink, written);
    } else {
      ReadUnitClusters(runs);
      if (storedClusters < unitClusters &&
          !DecompressLznt1Unit(std::span(stored_).first(static_cast<size_t>(
                                   storedClusters * clusterBytes)),
                               unit_)) {
        errors_.RecordEngineError(EngineError::kCompressedDataBad);
        return DataEnd::kDamaged;
      }
      // A unit with all its clusters is stored as it is.
      const std::span<std::byte> data =
          storedClusters < unitClusters ? std::span(unit_) : std::span(stored_);
      std::fill(data.begin() + static_cast<ptrdiff_t>(valid),
                data.begin() + static_cast<ptrdiff_t>(length), std::byte{0});
      outcome = copier_.WriteBytes(data.first(static_cast<size_t>(length)),
                                   sink, written);
    }
    if (outcome == CopyOutcome::kStopped) return DataEnd::kStopped;
    if (outcome == CopyOutcome::kFailed) return DataEnd::kFailed;
  }
  return DataEnd::kWritten;
}

}  // namespace undel::ntfs
