/*
 * Drives one scan of a FAT12/16/32 or exFAT volume on the worker. RunScan reads the boot sector
 * and hands an exFAT volume to RunExfatScan. Otherwise it parses the geometry, loads the
 * allocation table into the cluster tables, walks the directory tree and, when asked, runs the
 * deep pass over free clusters with the walk's nodes. FinishResults then hides an empty unknown
 * folder and lowers grades by the unreadable map, using whichever scan object the run left set.
 * The nested Reporter turns the passes' callbacks into progress, found counts and the atomic
 * damage counters that DamageCount reads, and ResetVolumeState clears all of it between scans.
 */
#include "engine/fat/fat_scanner.h"

#include <algorithm>

#include "engine/fat/allocation_table.h"
#include "engine/fat/deep_scan.h"
#include "engine/unreadable_grading.h"
#include "interfaces/undelcore.h"

namespace undel::fat {

// The FAT scanner's counters are 32 bits wide.
FatScanner::FatScanner(ErrorRecord& errors)
    : Scanner(kFatEntryKind, 32, errors),
      source_(volume(), errors),
      reporter_(*this) {}

// Workers are ended in the destructor's body, which runs before the tables, source and reporter
// the passes use are destroyed.
FatScanner::~FatScanner() { EndWorkers(); }

bool FatScanner::RunScan() {
  if (!OpenAndReadBootSector(bootSector_)) return false;
  // The exFAT signature is tested before the FAT parse, so an exFAT volume never reaches
  // ParseFatBootSector or its kNotFat error.
  if (exfat::HasExfatSignature(bootSector_)) return RunExfatScan();
  results().SetEntryKind(kFatEntryKind);
  const Decoded<FatGeometry> geometry = ParseFatBootSector(bootSector_);
  if (!geometry) {
    errors().RecordEngineError(EngineError::kNotFat);
    return false;
  }
  geometry_ = *geometry;
  volume().SetBytesPerSector(geometry_.bytesPerSector);
  // The volume length is totalSectors times bytesPerSector, with the count widened to 64 bits
  // first so that the product cannot wrap in 32-bit arithmetic.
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
  // Only a deepScan value of exactly 1 asks for the deep pass; any other value ends the scan after
  // the first pass with success.
  if (request().deepScan != 1) return true;

  // The deep pass goes on from the first pass's position, on its scale.
  SetPhase(2);
  // The deep pass gets the first walk's node list and lives only for this call, while walk_ stays
  // alive for FinishResults to find the unknown folder.
  DeepScan deepScan(geometry_, tables_, results(), source_, reporter_,
                    walk_->nodes());
  if (!deepScan.DeepScanFreeClusters()) {
    errors().RecordEngineError(EngineError::kFatDeepPassFailed);
    return false;
  }
  return true;
}

bool FatScanner::RunExfatScan() {
  results().SetEntryKind(kExfatEntryKind);
  std::string refusal;
  const std::optional<exfat::BootRegionChoice> choice =
      exfat::ChooseBootRegion(source_, refusal);
  if (!choice) {
    errors().RecordEngineError(EngineError::kNotFat,
                               "Is not Fat partition! exFAT: " + refusal);
    return false;
  }
  exfatGeometry_ = choice->geometry;
  exfatBootChecksumMatches_ = choice->checksumMatches;
  exfatUsedBackup_ = choice->usedBackup;
  volume().SetBytesPerSector(
      static_cast<uint32_t>(exfatGeometry_.bytesPerSector()));
  // The boot region's fields were checked against each other: the length
  // in bytes cannot wrap.
  volume().StartNotingUnreadable(exfatGeometry_.volumeLength
                                 << exfatGeometry_.bytesPerSectorShift);

  exfatScan_ = std::make_unique<exfat::ExfatScan>(exfatGeometry_, source_,
                                                  results(), reporter_);
  if (!exfatScan_->LoadBitmap()) {
    errors().RecordEngineError(EngineError::kFatTableBad,
                               "exFAT allocation bitmap unreadable");
    return false;
  }
  if (!exfatScan_->WalkTree(request().rootName)) return false;
  if (request().deepScan != 1) return true;
  SetPhase(2);
  if (!exfatScan_->SweepFreeClusters()) {
    errors().RecordEngineError(EngineError::kFatDeepPassFailed);
    return false;
  }
  return true;
}

void FatScanner::FinishResults() {
  // An exFAT scan takes precedence when set; when neither scan object exists, because the run
  // ended before the walk was made, no folder is hidden.
  ResultNode* unknownFolder = exfatScan_ != nullptr
                                  ? exfatScan_->unknownFolder()
                              : walk_ != nullptr ? walk_->unknownFolder()
                                                 : nullptr;
  if (unknownFolder != nullptr && unknownFolder->childCount == 0) {
    unknownFolder->isListed = 0;
  }
  // Clusters are numbered from 2 in both layouts. The data area's byte offset is the heap offset
  // shifted by the sector shift for exFAT, or firstDataSector times bytesPerSector for FAT, e.g.
  // 1000 × 512 = 512000.
  const ClusterLayout layout =
      exfatScan_ != nullptr
          ? ClusterLayout{exfatGeometry_.clusterBytes(), 2,
                          exfatGeometry_.heapOffset
                              << exfatGeometry_.bytesPerSectorShift}
          : ClusterLayout{
                geometry_.clusterBytes(), 2,
                uint64_t{geometry_.firstDataSector} * geometry_.bytesPerSector};
  LowerGradesForUnreadable(results(), volume(), layout);
}

std::optional<uint64_t> FatScanner::DamageCount(int32_t kind) const {
  // For a FAT volume the two exFAT flags keep their reset values, so both of these counts read 0.
  if (kind == kScanDamageBootChecksumMismatch) {
    return exfatBootChecksumMatches_ ? 0 : 1;
  }
  if (kind == kScanDamageBackupBootRegionUsed) return exfatUsedBackup_ ? 1 : 0;
  switch (kind) {
    case kScanDamageRecordsRead:
      return entriesRead_.load(std::memory_order_relaxed);
    case kScanDamageBrokenChains:
      return brokenChains_.load(std::memory_order_relaxed);
    case kScanDamageLoopsCut:
      return loopsCut_.load(std::memory_order_relaxed);
    case kScanDamageUnreadableRecords:
    case kScanDamageCorruptRecords:
      return 0;  // folders that cannot be read count as unreadable sectors
    default:
      return Scanner::DamageCount(kind);
  }
}

void FatScanner::ResetVolumeState() {
  exfatBootChecksumMatches_ = true;
  exfatUsedBackup_ = false;
  entriesRead_ = 0;
  brokenChains_ = 0;
  loopsCut_ = 0;
  walk_.reset();
  exfatScan_.reset();
  tables_.Release();
  geometry_ = FatGeometry{};
  exfatGeometry_ = exfat::ExfatGeometry{};
  // The base reset runs last, after the state this scanner built on the volume has been released.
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
  // The position is clamped to end_. With end 100, position 90 and 20 units, 20 > 10, so the
  // position becomes 100. The min keeps the subtraction from wrapping if the position already
  // passed the end.
  position_ =
      units > end_ - std::min(position_, end_) ? end_ : position_ + units;
  scanner_.SetProgressPosition(position_);
}

void FatScanner::Reporter::FileFound(std::u16string_view name) {
  lastFileName_.assign(name);
  scanner_.CountFound(false, name);
}

void FatScanner::Reporter::FolderFound() {
  // A folder has no name of its own here, so the name of the last file found is passed again.
  scanner_.CountFound(true, lastFileName_);
}

void FatScanner::Reporter::EntriesRead(uint64_t count) {
  scanner_.entriesRead_.fetch_add(count, std::memory_order_relaxed);
}

void FatScanner::Reporter::ChainBroken() {
  scanner_.brokenChains_.fetch_add(1, std::memory_order_relaxed);
}

void FatScanner::Reporter::LoopCut() {
  scanner_.loopsCut_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace undel::fat
