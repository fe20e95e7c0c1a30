/*
 * Runs one NTFS scan on the worker thread. It reads and checks the boot sector, sizes the reader's
 * sectors and unreadable-byte tracking from the geometry, and loads the $MFT's extents and the
 * volume bitmap. It then runs either the Unformatting Scan (sweep, then rebuild) or the quick
 * pass, followed by the free-cluster pass on a deep scan. Each pass gets an NtfsPassContext
 * holding references to the scanner's own members, so changes made to them after the context is
 * built are still seen. The other overrides free or clear these members between scans and answer
 * damage counts.
 */
#include "engine/ntfs/ntfs_scanner.h"

#include "engine/ntfs/free_cluster_pass.h"
#include "engine/ntfs/mft_rebuild.h"
#include "engine/ntfs/quick_scan.h"
#include "engine/ntfs/system_files.h"
#include "engine/ntfs/volume_bitmap.h"
#include "engine/tree.h"
#include "engine/unreadable_grading.h"
#include "interfaces/undelcore.h"

namespace undel::ntfs {

NtfsScanner::NtfsScanner(ErrorRecord& errors)
    : Scanner(kNtfsEntryKind, 64, errors) {}

NtfsScanner::~NtfsScanner() { EndWorkers(); }

NtfsPassContext NtfsScanner::PassContext() {
  return NtfsPassContext{.geometry = geometry_,
                         .mft = mft_,
                         .volume = volume(),
                         .attributeLists = attributeLists_,
                         .errors = errors(),
                         .results = results(),
                         .volumeBitmap = volumeBitmap_,
                         .damage = damage_,
                         .reporter = reporter_,
                         .rootName = request().rootName};
}

bool NtfsScanner::RunScan() {
  if (!OpenAndReadBootSector(bootSector_)) return false;
  const Decoded<NtfsGeometry> geometry = ParseNtfsBootSector(bootSector_);
  if (!geometry) {
    errors().RecordEngineError(EngineError::kNotNtfs);
    return false;
  }
  geometry_ = *geometry;
  volume().SetBytesPerSector(geometry_.bytesPerSector);
  uint64_t volumeBytes = 0;
  // The byte size saturates instead of wrapping: for example, 2^55 sectors of 512 bytes gives
  // 2^64, which overflows to UINT64_MAX rather than 0. This keeps the whole volume under
  // unreadable tracking.
  if (__builtin_mul_overflow(geometry_.totalSectors,
                             uint64_t{geometry_.bytesPerSector},
                             &volumeBytes)) {
    volumeBytes = UINT64_MAX;
  }
  volume().StartNotingUnreadable(volumeBytes);

  if (!LoadMftExtents()) {
    errors().RecordEngineError(EngineError::kMftNotFound);
    return false;
  }
  if (!LoadVolumeBitmap()) {
    errors().RecordEngineError(EngineError::kBitmapBad);
    return false;
  }
  // Only the quick path can add the free-cluster pass; the Unformatting Scan has its own two
  // phases.
  if (request().unformatMode) {
    if (!RunUnformatScan()) return false;
  } else {
    const NtfsPassContext context = PassContext();
    if (!QuickScanPass(context, linker_).Run()) {
      errors().RecordEngineError(EngineError::kDirectoryBad);
      return false;
    }
    if (request().deepScan) {
      SetPhase(2);
      // This pass is given the same linker_ whose tables the quick pass filled and kept, so the
      // two passes share one set of nodes.
      if (!FreeClusterPass(context, linker_).Run()) {
        errors().RecordEngineError(EngineError::kNtfsDeepPassFailed);
        return false;
      }
    }
  }
  // An empty lost-files folder is not shown.
  ResultNode* unknownFolder = linker_.unknownFolder();
  // The lost-files folder is null when no walk made one; only a folder that exists but stays empty
  // is hidden.
  if (unknownFolder != nullptr && unknownFolder->childCount == 0) {
    unknownFolder->isListed = 0;
  }
  return true;
}

bool NtfsScanner::RunUnformatScan() {
  // The sweep counts clusters and the rebuild records: each starts its
  // phase from zero.
  unformatFindings_ = {};
  SetPhase(1);
  // The range is reset here so that the sweep's cluster progress does not start from the previous
  // phase's end.
  SetProgressRange(0, 0);
  const NtfsPassContext context = PassContext();
  const bool swept = UnformatSweep(context, unformatFindings_).Run();
  // The rebuild walks the older $MFT the sweep chose, or the live one.
  AdoptChosenMft(unformatFindings_, mft_, geometry_);
  if (!swept) {
    errors().RecordEngineError(EngineError::kDirectoryBad);
    return false;
  }
  SetPhase(2);
  SetProgressRange(0, 0);
  if (!MftRebuildPass(context, linker_, unformatFindings_).Run()) {
    errors().RecordEngineError(EngineError::kDirectoryBad);
    return false;
  }
  return true;
}

bool NtfsScanner::LoadMftExtents() {
  // Clearing first means a failure leaves only what this load recorded, next to the engine error
  // RunScan adds.
  errors().Clear();
  RecordDecoder decoder = PassContext().MakeDecoder(mft_.arena());
  return ntfs::LoadMftExtents(decoder, recordSource_, geometry_,
                              volume().SizeInBytes(), mft_);
}

bool NtfsScanner::LoadVolumeBitmap() {
  errors().Clear();
  // The bitmap's names and extents come from systemFileArena_, which ClearSystemFileLists releases
  // together with bitmapExtents_.
  RecordDecoder decoder = PassContext().MakeDecoder(systemFileArena_);
  if (!FindVolumeBitmap(decoder, recordSource_, geometry_, mft_,
                        volume().SizeInBytes(), bitmapExtents_)) {
    return false;
  }
  // The callback lets a long bitmap read end early when a stop is requested.
  return ReadVolumeBitmap(
      volume(), geometry_, bitmapExtents_,
      [this] { return ScanStopRequested(); }, volumeBitmap_);
}

void NtfsScanner::FinishResults() {
  LowerGradesForUnreadable(results(), volume(),
                           ClusterLayout{geometry_.clusterBytes(), 0, 0});
}

void NtfsScanner::FreeScanTables() {
  // The map of the $MFT and the bitmap's extents survive this; ClearSystemFileLists is the call
  // that drops them.
  linker_.FreeTables();
  volumeBitmap_ = {};
  unformatFindings_.locations = {};
}

void NtfsScanner::ClearSystemFileLists() {
  mft_.Clear();
  ClearExtentList(bitmapExtents_);
  systemFileArena_.Release();
  linker_.ForgetUnknownFolder();
  unformatFindings_ = {};
}

void NtfsScanner::ResetVolumeState() {
  Scanner::ResetVolumeState();
  volumeBitmap_ = {};
  damage_.Reset();
}

std::optional<uint64_t> NtfsScanner::DamageCount(int32_t kind) const {
  // Other threads call this during a scan, so each counter is a relaxed atomic load and no lock is
  // taken.
  switch (kind) {
    case kScanDamageRecordsRead:
      return damage_.recordsRead.load(std::memory_order_relaxed);
    case kScanDamageUnreadableRecords:
      return damage_.unreadableRecords.load(std::memory_order_relaxed);
    case kScanDamageCorruptRecords:
      return damage_.corruptRecords.load(std::memory_order_relaxed);
    case kScanDamageLoopsCut:
      return damage_.loopsCut.load(std::memory_order_relaxed);
    case kScanDamageBrokenChains:
      // This kind reports zero rather than falling back to the base class.
      return 0;  // NTFS keeps no chains
    default:
      return Scanner::DamageCount(kind);
  }
}

bool NtfsScanner::Reporter::StopRequested() {
  return scanner_.ScanStopRequested();
}

bool NtfsScanner::Reporter::PollPoint() { return scanner_.ScanPollPoint(); }

void NtfsScanner::Reporter::StartProgress(uint64_t end) {
  scanner_.SetProgressRange(0, end);
}

void NtfsScanner::Reporter::SetProgressPosition(uint64_t position) {
  scanner_.SetProgressPosition(position);
}

void NtfsScanner::Reporter::FileFound(std::u16string_view name) {
  scanner_.CountFound(false, name);
}

void NtfsScanner::Reporter::FolderFound() { scanner_.CountFolderFound(); }

}  // namespace undel::ntfs
