// Where the FAT passes read the volume from: the scanned volume itself, or a
// range of memory (the fuzzers and byte-level tests hand the passes a volume
// built in memory, so they run exactly the code the scan runs).
#ifndef UNDELEX_ENGINE_FAT_SECTOR_SOURCE_H_
#define UNDELEX_ENGINE_FAT_SECTOR_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/error_record.h"
#include "engine/volume_reader.h"

namespace undel::fat {

class SectorSource {
 public:
  virtual ~SectorSource() = default;
  // Reads exactly buffer.size() bytes at byte `offset`; false when that
  // cannot be done.
  virtual bool ReadAt(uint64_t offset, std::span<std::byte> buffer) = 0;
  // Size of the volume in bytes; 0 when unknown.
  virtual uint64_t SizeInBytes() const = 0;

  // False only when the volume's size is known and the range reaches past
  // its end: a buffer for such a range need not be allocated at all. The
  // range is then told to NoteOutOfReach, as a read of it would have
  // failed.
  bool MayHold(uint64_t offset, uint64_t length) {
    const uint64_t size = SizeInBytes();
    if (size == 0 || (offset <= size && length <= size - offset)) return true;
    NoteOutOfReach(offset, length);
    return false;
  }

 protected:
  virtual void NoteOutOfReach(uint64_t /*offset*/, uint64_t /*length*/) {}
};

// The scanned volume. The scan passes report a failed read by their outcome
// alone and leave the engine's error record as it was, so a failed read is
// taken back out of the record when the record was clear before it.
class VolumeSectorSource final : public SectorSource {
 public:
  VolumeSectorSource(VolumeReader& volume, ErrorRecord& errors)
      : volume_(volume), errors_(errors) {}

  bool ReadAt(uint64_t offset, std::span<std::byte> buffer) override;
  uint64_t SizeInBytes() const override { return volume_.SizeInBytes(); }

 private:
  void NoteOutOfReach(uint64_t offset, uint64_t length) override {
    volume_.NoteOutOfReach(offset, length);
  }

  VolumeReader& volume_;
  ErrorRecord& errors_;
};

// A volume held in memory.
class MemorySectorSource final : public SectorSource {
 public:
  explicit MemorySectorSource(std::span<const std::byte> bytes)
      : bytes_(bytes) {}

  bool ReadAt(uint64_t offset, std::span<std::byte> buffer) override;
  uint64_t SizeInBytes() const override { return bytes_.size(); }

 private:
  std::span<const std::byte> bytes_;
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_SECTOR_SOURCE_H_
