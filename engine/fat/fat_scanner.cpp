#include "engine/fat/fat_scanner.h"

namespace undel::fat {

// The FAT scanner's counters are 32 bits wide.
FatScanner::FatScanner(ErrorRecord& errors)
    : Scanner(kFatEntryKind, 32, errors) {}

FatScanner::~FatScanner() { EndWorkers(); }

bool FatScanner::RunScan() {
  if (!OpenAndReadBootSector(bootSector_)) return false;
  if (ScanPollPoint()) return true;
  return true;
}

}  // namespace undel::fat
