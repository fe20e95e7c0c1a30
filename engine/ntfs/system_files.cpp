#include "engine/ntfs/system_files.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace undel::ntfs {
namespace {

// $Bitmap's file record.
constexpr uint64_t kBitmapFileRecord = 6;
// The volume bitmap holds one bit per cluster; a $Bitmap claiming more than
// the volume needs, plus room for rounding to whole clusters, is damaged.
constexpr uint64_t kBitmapSlackBytes = 1 << 20;

}  // namespace

std::optional<uint64_t> MftRecordCount(uint64_t clusters,
                                       const NtfsGeometry& geometry,
                                       uint64_t sourceBytes) {
  uint64_t sectors = 0;
  if (__builtin_mul_overflow(clusters, uint64_t{geometry.sectorsPerCluster},
                             &sectors) ||
      sectors > geometry.totalSectors ||
      sectors % geometry.sectorsPerRecord != 0) {
    return std::nullopt;
  }
  uint64_t records = sectors / geometry.sectorsPerRecord;
  if (sourceBytes != 0) {
    const uint64_t sourceRecords = sourceBytes / geometry.recordBytes();
    records = std::min(records, sourceRecords);
  }
  return records;
}

DecodeResult ReadSystemRecord(RecordDecoder& decoder, RecordSource& source,
                              const NtfsGeometry& geometry, uint64_t sector,
                              ExtentList& list) {
  std::vector<std::byte> record(geometry.recordBytes());
  if (!source.ReadSectors(sector, record)) return kDecodeUnreadable;
  return decoder.DecodeSystemRecord(record, sector, list);
}

bool LoadMftExtents(RecordDecoder& decoder, RecordSource& source,
                    const NtfsGeometry& geometry, uint64_t sourceBytes,
                    MftMap& mft) {
  ExtentList& list = mft.extents();
  list.isFolderRecord = 0;
  if (!ReadSystemRecord(decoder, source, geometry, *mft.RecordToSector(0),
                        list)) {
    return false;
  }
  // Records lie in clusters: an $MFT whose data is resident or has holes is
  // damaged.
  for (const ExtentItem* item = list.firstExtent; item != nullptr;
       item = item->next) {
    const Extent extent = *item->extent;  // a copy: the record is packed
    if (!ExtentIsClusterRun(&extent)) return false;
  }
  const std::optional<uint64_t> records =
      MftRecordCount(list.totalClusters, geometry, sourceBytes);
  if (!records) return false;
  mft.SetRecordCount(*records);
  return true;
}

bool FindVolumeBitmap(RecordDecoder& decoder, RecordSource& source,
                      const NtfsGeometry& geometry, const MftMap& mft,
                      uint64_t volumeBytes, ExtentList& extents) {
  const std::optional<uint64_t> sector = mft.RecordToSector(kBitmapFileRecord);
  if (!sector) return false;
  if (!ReadSystemRecord(decoder, source, geometry, *sector, extents)) {
    return false;
  }

  const uint64_t clusterBytes = geometry.clusterBytes();
  const uint64_t neededBytes = geometry.volumeClusters() / 8 + 1;
  if (extents.totalClusters >
      (neededBytes + kBitmapSlackBytes) / clusterBytes + 1) {
    return false;
  }
  // Nor can it be larger than the volume that holds it.
  return volumeBytes == 0 ||
         extents.totalClusters <= volumeBytes / clusterBytes;
}

}  // namespace undel::ntfs
