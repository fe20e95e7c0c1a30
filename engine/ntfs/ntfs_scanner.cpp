#include "engine/ntfs/ntfs_scanner.h"

namespace undel::ntfs {

NtfsScanner::NtfsScanner(ErrorRecord& errors)
    : Scanner(kNtfsEntryKind, 64, errors) {}

NtfsScanner::~NtfsScanner() { EndWorkers(); }

bool NtfsScanner::RunScan() {
  if (!OpenAndReadBootSector(bootSector_)) return false;
  const std::optional<NtfsGeometry> geometry = ParseNtfsBootSector(bootSector_);
  if (!geometry) {
    errors().RecordEngineError(EngineError::kNotNtfs);
    return false;
  }
  geometry_ = *geometry;
  volume().SetBytesPerSector(geometry_.bytesPerSector);
  if (ScanPollPoint()) return true;
  return true;
}

}  // namespace undel::ntfs
