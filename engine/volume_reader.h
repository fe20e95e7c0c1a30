// Raw read access to the volume being scanned.
//
// The volume (a block device or a disk image file, or a partition of one
// named "SOURCE/partition-N" or "SOURCE/offset-BYTES", see
// engine/drives/partition_path.h) is opened read-only and
// read with pread at absolute 64-bit offsets, so a scan worker and a save
// worker never share a file position. Failures are recorded in the engine's
// error record with errno and its text. The reader never writes.
//
// With a rescue map (UseSourceMap) whose source is the one opened, a read
// that touches a byte the rescue never copied fails with EIO, as the
// failing disk would have failed it: scanners skip such an area as
// unreadable, and a save writes zeros for it and counts it.
//
// Open and Close are called by the scanner's own threads one at a time,
// never while a read runs; ReadAt and ReadSectors may run on several threads
// at once (the scan or save worker and the reads in place), sharing no
// position or buffer. The map's ranges are fixed from Open to Close.
#ifndef UNDELEX_ENGINE_VOLUME_READER_H_
#define UNDELEX_ENGINE_VOLUME_READER_H_

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/drives/partition_path.h"
#include "engine/error_record.h"
#include "engine/failed_read_ranges.h"
#include "engine/source_map.h"

namespace undel {

// What a failed read leaves behind besides the error record. A caller that
// reads the same bytes again in smaller pieces notes only what still fails.
enum class IfUnreadable { kNote, kRetrying };

class VolumeReader {
 public:
  explicit VolumeReader(ErrorRecord& errors) : errors_(errors) {}
  ~VolumeReader();
  VolumeReader(const VolumeReader&) = delete;
  VolumeReader& operator=(const VolumeReader&) = delete;

  // Opens `path` for reading unless a volume is open already. A failure is
  // recorded and leaves the reader closed. For a partition path the source
  // is opened, and every offset is then relative to the partition's start.
  bool Open(std::u16string_view path);
  bool isOpen() const { return fd_ >= 0; }
  void Close();

  // The rescue map for the volumes opened from now on (null: none). It
  // applies only when the source opened is the map's own. May be called
  // from any thread; a volume open already keeps the map it was opened
  // with.
  void UseSourceMap(std::shared_ptr<const SourceMap> map);
  // Whether the open volume reads through a rescue map.
  bool hasUnreadableRanges() const { return unrescued_ != nullptr; }
  // Of the `unitCount` units of `unitBytes` from byte `offset` of the open
  // volume (a run of clusters), how many touch a byte the rescue never
  // copied; 0 without a map.
  uint64_t CountUnreadableUnits(uint64_t offset, uint64_t unitBytes,
                                uint64_t unitCount) const;

  // Bytes per sector for ReadSectors; set once the boot sector is known.
  void SetBytesPerSector(uint32_t bytesPerSector) {
    bytesPerSector_ = bytesPerSector;
  }
  uint32_t bytesPerSector() const { return bytesPerSector_; }

  // Reads exactly buffer.size() bytes at byte `offset`. A read that ends
  // early (past the end of the volume, or of the partition) fails with
  // ENODATA, one that touches an unfinished range of the rescue map with
  // EIO; there are no retries. Failures are recorded in the error record
  // and, while a scan notes them, in the failed-read ranges.
  bool ReadAt(uint64_t offset, std::span<std::byte> buffer,
              IfUnreadable ifUnreadable = IfUnreadable::kNote);

  // Reads buffer.size() bytes from sector `sector` (byte position
  // sector × bytes per sector). Fails with EOVERFLOW when that position
  // cannot be addressed.
  bool ReadSectors(uint64_t sector, std::span<std::byte> buffer,
                   IfUnreadable ifUnreadable = IfUnreadable::kNote);

  // While a scan runs, the bytes its reads could not get are noted, up to
  // `volumeBytes`, the size the volume's boot sector gives (a damaged
  // field pointing far beyond it does not make the volume bigger). Saves
  // count their own unreadable bytes per file and note nothing here.
  void StartNotingUnreadable(uint64_t volumeBytes);
  void StopNotingUnreadable() { noteLimit_ = 0; }
  // Tells the reader that [offset, offset + length) of the volume lies past
  // the source's end as the caller found it, so the caller does not read
  // it: noted as unreadable like a failed read, and the source counts as
  // gone when it is now shorter than when it was opened.
  void NoteOutOfReach(uint64_t offset, uint64_t length) {
    NoteFailedRead(ENODATA, offset, length, IfUnreadable::kNote);
  }
  // Sectors noted since the last ClearUnreadable().
  // Safe to call while the scan runs.
  uint64_t unreadableSectors() const { return failedReads_.TotalSectors(); }
  void ClearUnreadable() { failedReads_.Clear(); }

  // True once a read failed because the source is no longer there: the
  // device was removed (ENODEV, ENXIO, ENOMEDIUM) or the image file became
  // shorter than it was when opened. Every later read would fail too.
  bool sourceGone() const { return sourceGone_.load(); }

  // Size of the open volume in bytes (block device, file or partition), 0
  // if unknown.
  uint64_t SizeInBytes() const;

  // Whether the open volume is its source as a whole, not a partition of
  // it.
  bool isWholeSource() const { return !region_; }

  // The byte count of the last successful read (of any thread).
  uint32_t bytesRead() const { return bytesRead_.load(); }

 private:
  ErrorRecord& errors_;
  // Where a partition lies in the opened source, in bytes.
  struct Region {
    uint64_t start = 0;
    uint64_t length = 0;
  };
  // Finds the partition or offset a partition path names in the opened
  // source; false (recorded) when it is not there.
  bool PlaceInnerVolume(const drives::InnerVolumePath& inner);
  uint64_t SourceSizeInBytes() const;
  // The failure path of ReadAt: notes the range and whether the source is
  // gone.
  void NoteFailedRead(int errorNumber, uint64_t offset, uint64_t length,
                      IfUnreadable ifUnreadable);

  // Applies the map when the open source is its own.
  void ApplySourceMap();

  int fd_ = -1;
  uint64_t openedSourceBytes_ = 0;
  std::atomic<uint64_t> noteLimit_{0};  // 0: not noting
  FailedReadRanges failedReads_;
  std::atomic<bool> sourceGone_{false};
  std::optional<Region> region_;
  mutable std::mutex sourceMapLock_;  // guards sourceMap_
  std::shared_ptr<const SourceMap> sourceMap_;
  // The map the open volume reads through and its ranges; set by Open,
  // cleared by Close.
  std::shared_ptr<const SourceMap> openMap_;
  const drives::UnreadableRanges* unrescued_ = nullptr;
  uint32_t bytesPerSector_ = 512;
  std::atomic<uint32_t> bytesRead_{0};
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_VOLUME_READER_H_
