#include "engine/fat/fat_scanner.h"

#include <algorithm>

#include "engine/fat/allocation_table.h"
#include "engine/fat/deep_scan.h"
#include "engine/unreadable_grading.h"

namespace undel::fat {

// The FAT scanner's counters are 32 bits wide.
FatScanner::FatScanner(ErrorRecord& errors)
    : Scanner(kFatEntryKind, 32, errors),
      source_(volume(), errors),
      reporter_(*this) {}

FatScanner::~FatScanner() { EndWorkers(); }

bool FatScanner::RunScan() {
  if (!OpenAndReadBootSector(bootSector_)) return false;
  const std::optional<FatGeometry> geometry = ParseFatBootSector(bootSector_);
  if (!geometry) {
    errors().RecordEngineError(EngineError::kNotFat);
    return false;
  }
  geometry_ = *geometry;
  volume().SetBytesPerSector(geometry_.bytesPerSector);
  volume().StartNotingUnreadable(uint64_t{geometry_.totalSectors} *
                                 geometry_.bytesPerSector);

  if (!LoadFat(geometry_, source_, tables_,
               [this] { return ScanPollPoint(); })) {
    // A stop during the load is recorded too; the clear of a stopped scan
    // empties the record again.
    errors().RecordEngineError(EngineError::kFatTableBad);
    return false;
  }

  // The first pass. A failed walk records nothing: the error record stays
  // as the clear left it.
  walk_ = std::make_unique<DirectoryWalk>(geometry_, tables_, results(),
                                          source_, reporter_);
  if (!walk_->WalkRootDirectory(request().rootName)) return false;
  if (!walk_->WalkRootFolders()) return false;
  if (request().deepScan != 1) return true;

  // The deep pass goes on from the first pass's position, on its scale.
  SetPhase(2);
  DeepScan deepScan(geometry_, tables_, results(), source_, reporter_, *walk_);
  if (!deepScan.DeepScanFreeClusters()) {
    errors().RecordEngineError(EngineError::kFatDeepPassFailed);
    return false;
  }
  return true;
}

void FatScanner::FinishResults() {
  if (walk_ == nullptr) return;
  ResultNode* unknownFolder = walk_->unknownFolder();
  if (unknownFolder != nullptr && unknownFolder->childCount == 0) {
    unknownFolder->isListed = 0;
  }
  LowerGradesForUnreadable(results(), volume(),
                           ClusterLayout{geometry_.clusterBytes(), 2,
                                         uint64_t{geometry_.firstDataSector} *
                                             geometry_.bytesPerSector});
}

void FatScanner::ResetVolumeState() {
  walk_.reset();
  tables_.Release();
  geometry_ = FatGeometry{};
  Scanner::ResetVolumeState();
}

bool FatScanner::Reporter::StopRequested() { return scanner_.ScanPollPoint(); }

void FatScanner::Reporter::StartProgress(uint64_t end) {
  position_ = 0;
  end_ = end;
  lastFileName_.clear();
  scanner_.SetProgressRange(position_, end_);
}

void FatScanner::Reporter::AdvanceProgress(uint64_t units) {
  position_ =
      units > end_ - std::min(position_, end_) ? end_ : position_ + units;
  scanner_.SetProgressPosition(position_);
}

void FatScanner::Reporter::FileFound(std::u16string_view name) {
  lastFileName_.assign(name);
  scanner_.CountFound(false, name);
}

void FatScanner::Reporter::FolderFound() {
  scanner_.CountFound(true, lastFileName_);
}

}  // namespace undel::fat
