/*
 * Reads for the FAT passes, from the scanned volume or from a span of memory, checking each range
 * against the known size.
 */
#include "engine/fat/sector_source.h"

#include <algorithm>

namespace undel::fat {

bool VolumeSectorSource::ReadAt(uint64_t offset, std::span<std::byte> buffer) {
  const bool recordWasClear = errors_.Read().code == 0;
  if (volume_.ReadAt(offset, buffer)) return true;
  // An error already in the record before this read stays there; only a record that was clear is
  // cleared again.
  if (recordWasClear) errors_.Clear();
  return false;
}

bool MemorySectorSource::ReadAt(uint64_t offset, std::span<std::byte> buffer) {
  // MayHold lets any range through when the size is 0, so an empty span is refused here before any
  // copy.
  if (!MayHold(offset, buffer.size()) || bytes_.empty()) return false;
  std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), buffer.size(),
              buffer.begin());
  return true;
}

}  // namespace undel::fat
