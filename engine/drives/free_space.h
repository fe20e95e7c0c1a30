// The free bytes of a volume that is not mounted, read from the volume's own
// allocation data: the file allocation table (FAT12/16/32) or the cluster
// bitmap $Bitmap (NTFS). A mounted volume is asked through statvfs instead.
#ifndef UNDELEX_ENGINE_DRIVES_FREE_SPACE_H_
#define UNDELEX_ENGINE_DRIVES_FREE_SPACE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/fat/boot_sector.h"
#include "engine/fat/sector_source.h"
#include "engine/ntfs/boot_sector.h"
#include "engine/volume_reader.h"

namespace undel::drives {

// The clear bits of a piece of an allocation bitmap whose first bit stands
// for cluster `firstCluster`, counting only clusters below `clusterLimit`
// (bits past the volume's last cluster are padding).
uint64_t CountClearBits(std::span<const uint8_t> piece, uint64_t firstCluster,
                        uint64_t clusterLimit);

// The free entries (value 0) of a decoded file allocation table, over the
// clusters that both the boot sector's cluster count and the FAT's own
// length cover. FAT32 entries are 28-bit: their top four bits are reserved
// and do not count.
uint64_t CountFreeFatEntries(const fat::FatGeometry& geometry,
                             std::span<const uint32_t> table);

// Free bytes of a FAT volume: its first FAT loaded and its free entries
// counted. nullopt when the FAT cannot be read.
std::optional<uint64_t> FatFreeBytes(const fat::FatGeometry& geometry,
                                     fat::SectorSource& source);

// Free bytes of an NTFS volume: the clear bits of $Bitmap, read piece by
// piece. A piece that cannot be read counts as in use. nullopt when $MFT or
// $Bitmap cannot be found. `volume` is open, with the geometry's sector
// size.
std::optional<uint64_t> NtfsFreeBytes(const ntfs::NtfsGeometry& geometry,
                                      VolumeReader& volume,
                                      ErrorRecord& errors);

// Free bytes of an exFAT volume: the clear bits of its allocation bitmap.
// nullopt when neither boot region or the bitmap can be read.
std::optional<uint64_t> ExfatFreeBytes(fat::SectorSource& source);

// Opens `path` (a block device or an image file) read-only and counts the
// free bytes of the NTFS, FAT or exFAT volume it holds. nullopt when it cannot be
// read or holds neither.
std::optional<uint64_t> ReadFreeBytes(const std::string& path);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_FREE_SPACE_H_
