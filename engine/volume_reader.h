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
// Open and Close are called by the scanner's own threads one at a time;
// ReadAt and ReadSectors may run on several threads at once. The map's
// ranges are fixed from Open to Close.
#ifndef UNDELEX_ENGINE_VOLUME_READER_H_
#define UNDELEX_ENGINE_VOLUME_READER_H_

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
#include "engine/source_map.h"

namespace undel {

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
  bool hasUnreadableRanges() const { return unreadable_ != nullptr; }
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
  // EIO; there are no retries. Failures are recorded in the error
  // record.
  bool ReadAt(uint64_t offset, std::span<std::byte> buffer);

  // Reads buffer.size() bytes from sector `sector` (byte position
  // sector × bytes per sector). Fails with EOVERFLOW when that position
  // cannot be addressed.
  bool ReadSectors(uint64_t sector, std::span<std::byte> buffer);

  // Size of the open volume in bytes (block device, file or partition), 0
  // if unknown.
  uint64_t SizeInBytes() const;

  // Whether the open volume is its source as a whole, not a partition of
  // it.
  bool isWholeSource() const { return !region_; }

  // The byte count of the last successful read.
  uint32_t bytesRead() const { return bytesRead_; }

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

  // Applies the map when the open source is its own.
  void ApplySourceMap();

  int fd_ = -1;
  std::optional<Region> region_;
  mutable std::mutex sourceMapLock_;  // guards sourceMap_
  std::shared_ptr<const SourceMap> sourceMap_;
  // The map the open volume reads through and its ranges; set by Open,
  // cleared by Close.
  std::shared_ptr<const SourceMap> openMap_;
  const drives::UnreadableRanges* unreadable_ = nullptr;
  uint32_t bytesPerSector_ = 512;
  uint32_t bytesRead_ = 0;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_VOLUME_READER_H_
