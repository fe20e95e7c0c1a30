// Where the record decoder reads what a record points to but does not hold:
// the file records an attribute list names, a system file's own record, and
// the clusters of a non-resident attribute list. The scan reads them from
// the volume; the fuzzers and byte-level tests from a volume in memory, so
// they run exactly the code the scan runs.
#ifndef UNDELEX_ENGINE_NTFS_RECORD_SOURCE_H_
#define UNDELEX_ENGINE_NTFS_RECORD_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/volume_reader.h"

namespace undel::ntfs {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Reads buffer.size() bytes (whole sectors) from sector `sector`; false
  // when they cannot all be read.
  virtual bool ReadSectors(uint64_t sector, std::span<std::byte> buffer) = 0;
};

// The scanned volume. Safe for concurrent use as the volume reader is.
class VolumeRecordSource final : public RecordSource {
 public:
  explicit VolumeRecordSource(VolumeReader& volume) : volume_(volume) {}
  bool ReadSectors(uint64_t sector, std::span<std::byte> buffer) override {
    return volume_.ReadSectors(sector, buffer);
  }

 private:
  VolumeReader& volume_;
};

// A volume held in memory, in sectors of `bytesPerSector` bytes.
class MemoryRecordSource final : public RecordSource {
 public:
  MemoryRecordSource(std::span<const std::byte> bytes, uint32_t bytesPerSector)
      : bytes_(bytes), bytesPerSector_(bytesPerSector) {}
  bool ReadSectors(uint64_t sector, std::span<std::byte> buffer) override;

 private:
  std::span<const std::byte> bytes_;
  uint32_t bytesPerSector_;
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_RECORD_SOURCE_H_
