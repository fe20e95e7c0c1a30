#include "engine/fat/allocation_table.h"

#include <algorithm>
#include <vector>

#include "engine/bytes.h"

namespace undel::fat {
namespace {

// Entries decoded between two polls of the stop request: often enough that
// a stop is seen at once, rarely enough that polling costs nothing.
constexpr size_t kEntriesPerPoll = 1 << 16;

bool LoadFat12(const FatGeometry& g, SectorSource& source,
               std::span<uint32_t> table,
               const std::function<bool()>& stopRequested) {
  // A FAT12 table is a few kilobytes: one read.
  const uint64_t fatBytes = uint64_t{g.sectorsPerFat} * g.bytesPerSector;
  const uint64_t offset = uint64_t{g.fatStartSector} * g.bytesPerSector;
  if (!source.MayHold(offset, fatBytes)) return false;
  std::vector<std::byte> bytes(static_cast<size_t>(fatBytes));
  if (!source.ReadAt(offset, bytes)) return false;
  if (stopRequested()) return false;
  DecodeFat12(bytes, table);
  return true;
}

bool LoadFatInPieces(const FatGeometry& g, SectorSource& source,
                     std::span<uint32_t> table,
                     const std::function<bool()>& stopRequested) {
  const uint64_t fatOffset = uint64_t{g.fatStartSector} * g.bytesPerSector;
  if (!source.MayHold(fatOffset,
                      uint64_t{g.sectorsPerFat} * g.bytesPerSector)) {
    return false;
  }
  const uint32_t largestPiece = std::min(g.sectorsPerFat, kFatPieceSectors);
  std::vector<std::byte> piece(size_t{largestPiece} * g.bytesPerSector);
  uint64_t nextEntry = 0;
  for (uint32_t done = 0; done < g.sectorsPerFat;) {
    if (stopRequested()) return false;
    const uint32_t sectors = std::min(g.sectorsPerFat - done, kFatPieceSectors);
    const std::span<std::byte> bytes(piece.data(),
                                     size_t{sectors} * g.bytesPerSector);
    const uint64_t offset =
        (uint64_t{g.fatStartSector} + done) * g.bytesPerSector;
    if (!source.ReadAt(offset, bytes)) return false;
    // Entries past the table (a FAT longer than the cluster count) are
    // ignored; the rest of the FAT is still read, as a check that it can be.
    const size_t entryCount = bytes.size() / g.entryBytes;
    for (size_t first = 0; first < entryCount; first += kEntriesPerPoll) {
      if (stopRequested()) return false;
      const size_t count = std::min(kEntriesPerPoll, entryCount - first);
      DecodeFatEntries(
          bytes.subspan(first * g.entryBytes, count * g.entryBytes),
          g.entryBytes, table, nextEntry + first);
    }
    nextEntry += entryCount;
    done += sectors;
  }
  return true;
}

}  // namespace

void DecodeFat12(std::span<const std::byte> fatBytes,
                 std::span<uint32_t> table) {
  const LeReader reader(fatBytes);
  for (size_t entry = 0; entry < table.size(); ++entry) {
    // Entry 2k lies in the low 12 bits of the 16-bit value at byte 3k,
    // entry 2k + 1 in the high 12 bits of the 16-bit value at byte 3k + 1.
    const size_t offset = entry / 2 * 3 + (entry % 2);
    const std::optional<uint16_t> pair = reader.U16(offset);
    if (!pair) break;  // the table read was shorter than the cluster count
    table[entry] = entry % 2 == 0 ? (*pair & 0x0FFF) : (*pair >> 4);
  }
}

size_t DecodeFatEntries(std::span<const std::byte> piece, unsigned entryBytes,
                        std::span<uint32_t> table, uint64_t firstEntry) {
  const LeReader reader(piece);
  const size_t count = piece.size() / entryBytes;
  if (firstEntry >= table.size()) return count;
  const size_t stored =
      static_cast<size_t>(std::min<uint64_t>(count, table.size() - firstEntry));
  uint32_t* out = table.data() + firstEntry;
  if (entryBytes == 2) {
    for (size_t i = 0; i < stored; ++i) out[i] = *reader.U16(i * 2);
  } else {
    for (size_t i = 0; i < stored; ++i) out[i] = *reader.U32(i * 4);
  }
  return count;
}

bool LoadFat(const FatGeometry& geometry, SectorSource& source,
             ClusterTables& tables,
             const std::function<bool()>& stopRequested) {
  // The FAT must lie within the source before the tables it sizes are made:
  // the cluster count is bounded by the FAT's length (ParseFatBootSector),
  // and so by the source.
  if (!source.MayHold(
          uint64_t{geometry.fatStartSector} * geometry.bytesPerSector,
          uint64_t{geometry.sectorsPerFat} * geometry.bytesPerSector)) {
    return false;
  }
  tables.Allocate(geometry.tableEntries());
  if (geometry.fatType == kFat12) {
    return LoadFat12(geometry, source, tables.fatTable(), stopRequested);
  }
  return LoadFatInPieces(geometry, source, tables.fatTable(), stopRequested);
}

}  // namespace undel::fat
