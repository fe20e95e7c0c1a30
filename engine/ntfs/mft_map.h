// Where the file records of the master file table lie on the volume.
#ifndef UNDELEX_ENGINE_NTFS_MFT_MAP_H_
#define UNDELEX_ENGINE_NTFS_MFT_MAP_H_

#include <cstdint>
#include <optional>

#include "engine/arena.h"
#include "engine/ntfs/boot_sector.h"
#include "interfaces/records.h"

namespace undel::ntfs {

// The extents of the $MFT's data and the number of records they hold.
// Filled once per scan; not safe for concurrent writes.
class MftMap {
 public:
  explicit MftMap(const NtfsGeometry& geometry) : geometry_(geometry) {}

  ExtentList& extents() { return extents_; }
  const ExtentList& extents() const { return extents_; }
  Arena& arena() { return arena_; }
  uint64_t recordCount() const { return recordCount_; }
  void SetRecordCount(uint64_t count) { recordCount_ = count; }

  // The number of records an extent of the $MFT holds.
  uint64_t RecordsIn(uint64_t clusterCount) const;

  // The sector of record `number`. Record 0 maps through the boot sector's
  // $MFT cluster even before the extents are known; other records through
  // the extents. nullopt when no extent holds the record.
  std::optional<uint64_t> RecordToSector(uint64_t number) const;

  void Clear();

 private:
  const NtfsGeometry& geometry_;
  Arena arena_;
  ExtentList extents_{};
  uint64_t recordCount_ = 0;
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_MFT_MAP_H_
