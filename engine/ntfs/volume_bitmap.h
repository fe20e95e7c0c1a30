// The volume's cluster allocation bitmap ($Bitmap) and the recoverability
// measure taken from it.
#ifndef UNDELEX_ENGINE_NTFS_VOLUME_BITMAP_H_
#define UNDELEX_ENGINE_NTFS_VOLUME_BITMAP_H_

#include <cstdint>
#include <span>
#include <vector>

#include "interfaces/records.h"

namespace undel::ntfs {

// Adds to `list.freeClusters` the clusters of its extents that `bitmap`
// (bit n of byte n/8 set = cluster n in use) marks free. The measure works
// in whole bytes: inside an extent, a byte with any bit set counts as eight
// clusters in use. Extents that are no runs of clusters (holes, resident
// data) add nothing. False at the first extent that reaches past the
// bitmap (what earlier extents added stays).
bool CountFreeClusters(std::span<const uint8_t> bitmap, ExtentList& list);

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_VOLUME_BITMAP_H_
