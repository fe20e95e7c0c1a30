/*
 * Copies sectors out of a volume held in memory, refusing any read that would reach past its end.
 */
#include "engine/ntfs/record_source.h"

#include <algorithm>

namespace undel::ntfs {

bool MemoryRecordSource::ReadSectors(uint64_t sector,
                                     std::span<std::byte> buffer) {
  uint64_t offset = 0;
  // Each check runs only once the one before it holds, so neither the offset nor the remaining
  // length can wrap.
  if (__builtin_mul_overflow(sector, uint64_t{bytesPerSector_}, &offset) ||
      offset > bytes_.size() || buffer.size() > bytes_.size() - offset) {
    return false;
  }
  std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), buffer.size(),
              buffer.begin());
  return true;
}

}  // namespace undel::ntfs
