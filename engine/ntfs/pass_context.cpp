#include "engine/ntfs/pass_context.h"

#include <algorithm>

namespace undel::ntfs {

RecordDecoder NtfsPassContext::MakeDecoder(Arena& arena) const {
  return RecordDecoder(
      geometry, errors, arena,
      [&reporter = reporter] { return reporter.StopRequested(); },
      &attributeLists);
}

void NtfsPassContext::ReadRecords(uint64_t sector,
                                  std::span<std::byte> records) const {
  if (volume.ReadSectors(sector, records, IfUnreadable::kRetrying)) return;
  // One bad sector or a volume cut short must not cost the whole stretch:
  // read it again record by record, and let each record that still cannot
  // be read fail the signature test as zeros.
  const uint32_t recordBytes = geometry.recordBytes();
  for (size_t offset = 0; offset < records.size(); offset += recordBytes) {
    const std::span<std::byte> record = records.subspan(offset, recordBytes);
    const uint64_t recordSector =
        sector + offset / recordBytes * geometry.sectorsPerRecord;
    if (!volume.ReadSectors(recordSector, record)) {
      std::fill(record.begin(), record.end(), std::byte{0});
      damage.unreadableRecords.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

void NtfsDamageCounters::NoteCorrupt(const char* field) {
  corruptRecords.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(fieldsMutex_);
  ++corruptByField_[field != nullptr ? field : "record"];
}

std::vector<std::pair<std::string, uint64_t>>
NtfsDamageCounters::CorruptFields() const {
  std::lock_guard lock(fieldsMutex_);
  return {corruptByField_.begin(), corruptByField_.end()};
}

void NtfsDamageCounters::Reset() {
  recordsRead = 0;
  unreadableRecords = 0;
  corruptRecords = 0;
  loopsCut = 0;
  std::lock_guard lock(fieldsMutex_);
  corruptByField_.clear();
}

}  // namespace undel::ntfs
