/*
 * Finds a record's sector by walking the $MFT's extents in order and adding up the records each
 * holds; Clear drops the extents, the arena behind them and the record count together.
 */
#include "engine/ntfs/mft_map.h"

#include "engine/tree.h"

namespace undel::ntfs {

uint64_t MftMap::RecordsIn(uint64_t clusterCount) const {
  if (geometry_.recordsPerCluster != 0) {
    return clusterCount * geometry_.recordsPerCluster;
  }
  // With no whole records per cluster, a record spans several clusters: for example, 4 clusters of
  // 8 sectors with 16-sector records hold 4 × 8 / 16 = 2 records.
  return clusterCount * geometry_.sectorsPerCluster /
         geometry_.sectorsPerRecord;
}

std::optional<uint64_t> MftMap::RecordToSector(uint64_t number) const {
  if (number == 0) {
    return geometry_.mftCluster * geometry_.sectorsPerCluster;
  }
  uint64_t recordsBefore = 0;
  for (const ExtentItem* item = extents_.firstExtent; item != nullptr;
       item = item->next) {
    const Extent extent = *item->extent;
    // The $MFT is neither sparse nor resident; records behind such an
    // extent have no place on the volume.
    if (!ExtentIsClusterRun(&extent)) return std::nullopt;
    const uint64_t records = RecordsIn(extent.clusterCount);
    // The record's index within this extent: record 10 after 8 earlier records lies 2 records in,
    // at 2 × sectorsPerRecord sectors past the extent's first sector.
    if (number - recordsBefore < records) {
      return geometry_.sectorsPerRecord * (number - recordsBefore) +
             extent.startCluster * geometry_.sectorsPerCluster;
    }
    recordsBefore += records;
  }
  return std::nullopt;
}

void MftMap::Clear() {
  ClearExtentList(extents_);
  arena_.Release();
  recordCount_ = 0;
}

}  // namespace undel::ntfs
