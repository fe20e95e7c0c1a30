// The first file allocation table of a FAT volume: its decoding and its
// loading into the per-cluster tables.
#ifndef UNDELEX_ENGINE_FAT_ALLOCATION_TABLE_H_
#define UNDELEX_ENGINE_FAT_ALLOCATION_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/fat/boot_sector.h"
#include "engine/fat/cluster_tables.h"
#include "engine/fat/sector_source.h"

namespace undel::fat {

// FAT16/32 tables are read in pieces of at most this many sectors.
inline constexpr uint32_t kFatPieceSectors = 20000;

// Decodes packed 12-bit entries (two entries in three bytes) into `table`,
// from entry 0 on, as far as both the bytes and the table reach. Entries the
// bytes do not hold are left as they are.
void DecodeFat12(std::span<const std::byte> fatBytes,
                 std::span<uint32_t> table);

// Decodes little-endian entries of `entryBytes` (2 or 4) bytes into `table`
// starting at entry `firstEntry`, as far as both reach. Returns the number
// of entries the bytes held (stored or not).
size_t DecodeFatEntries(std::span<const std::byte> piece, unsigned entryBytes,
                        std::span<uint32_t> table, uint64_t firstEntry);

// Allocates the per-cluster tables for `geometry` and fills the FAT table
// from the volume's first FAT. False when the FAT cannot be read or
// `stopRequested` answers true while it is read. The table may be shorter
// than the cluster count; the entries it lacks stay 0 (free).
bool LoadFat(const FatGeometry& geometry, SectorSource& source,
             ClusterTables& tables, const std::function<bool()>& stopRequested);

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_ALLOCATION_TABLE_H_
