// The volume's cluster allocation bitmap ($Bitmap): its reading, and the
// recoverability measure taken from it.
#ifndef UNDELEX_ENGINE_NTFS_VOLUME_BITMAP_H_
#define UNDELEX_ENGINE_NTFS_VOLUME_BITMAP_H_

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/ntfs/boot_sector.h"
#include "engine/volume_reader.h"
#include "interfaces/records.h"

namespace undel::ntfs {

// Adds to `list.freeClusters` the clusters of its extents that `bitmap`
// (bit n of byte n/8 set = cluster n in use) marks free. The measure works
// in whole bytes: inside an extent, a byte with any bit set counts as eight
// clusters in use. Extents that are no runs of clusters (holes, resident
// data) add nothing. False at the first extent that reaches past the
// bitmap (what earlier extents added stays).
bool CountFreeClusters(std::span<const uint8_t> bitmap, ExtentList& list);

// Reads the bitmap from the clusters of `extents` ($Bitmap's data) into
// `bitmap`: one bit per cluster of the volume, in whole clusters. Bytes
// that no readable extent fills stay 0xFF (in use). False on a stop.
bool ReadVolumeBitmap(VolumeReader& volume, const NtfsGeometry& geometry,
                      const ExtentList& extents,
                      const std::function<bool()>& stopRequested,
                      std::vector<uint8_t>& bitmap);

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_VOLUME_BITMAP_H_
