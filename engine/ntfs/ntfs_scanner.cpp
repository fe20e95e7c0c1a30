#include "engine/ntfs/ntfs_scanner.h"

#include <algorithm>

#include "engine/ntfs/attribute.h"
#include "engine/ntfs/free_cluster_pass.h"
#include "engine/ntfs/mft_rebuild.h"
#include "engine/ntfs/quick_scan.h"
#include "engine/ntfs/system_files.h"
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
      if (!FreeClusterPass(context, linker_).Run()) {
        errors().RecordEngineError(EngineError::kNtfsDeepPassFailed);
        return false;
      }
    }
  }
  // An empty lost-files folder is not shown.
  ResultNode* unknownFolder = linker_.unknownFolder();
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
  errors().Clear();
  RecordDecoder decoder = PassContext().MakeDecoder(mft_.arena());
  return ntfs::LoadMftExtents(decoder, recordSource_, geometry_,
                              volume().SizeInBytes(), mft_);
}

bool NtfsScanner::LoadVolumeBitmap() {
  errors().Clear();
  RecordDecoder decoder = PassContext().MakeDecoder(systemFileArena_);
  if (!FindVolumeBitmap(decoder, recordSource_, geometry_, mft_,
                        volume().SizeInBytes(), bitmapExtents_)) {
    return false;
  }
  // One bit per cluster of the volume, read in whole clusters: the buffer
  // holds no more than the volume needs, and no more than the clusters the
  // extents have (FindVolumeBitmap bounds those by the volume's size; the
  // boot sector's cluster count alone is not to be trusted that far).
  // Bytes that no readable extent fills stay 0xFF: clusters whose state
  // cannot be known count as in use, so no file is graded better than can
  // be known.
  const uint64_t clusterBytes = geometry_.clusterBytes();
  const uint64_t volumeClusters = geometry_.volumeClusters();
  const uint64_t neededBytes = volumeClusters / 8 + (volumeClusters % 8 != 0);
  const uint64_t bitmapClusters =
      std::min(neededBytes / clusterBytes + (neededBytes % clusterBytes != 0),
               bitmapExtents_.totalClusters);
  volumeBitmap_.assign(bitmapClusters * clusterBytes, uint8_t{0xFF});
  uint64_t filled = 0;
  for (const ExtentItem* item = bitmapExtents_.firstExtent;
       item != nullptr && filled < volumeBitmap_.size(); item = item->next) {
    if (ScanStopRequested()) return false;
    const Extent extent = *item->extent;  // a copy: the record is packed
    // A bitmap kept inside its record (a tiny volume) is not read: its
    // clusters all count as in use.
    if (ExtentIsResident(&extent)) break;
    // Both terms are bounded: filled stays below the buffer's size, and a
    // length that does not fit in 64 bits is cut to what is left.
    const uint64_t room = volumeBitmap_.size() - filled;
    uint64_t extentBytes = 0;
    if (__builtin_mul_overflow(extent.clusterCount, clusterBytes,
                               &extentBytes)) {
      extentBytes = UINT64_MAX;
    }
    const std::span<uint8_t> piece =
        std::span(volumeBitmap_)
            .subspan(static_cast<size_t>(filled),
                     static_cast<size_t>(std::min(extentBytes, room)));
    filled += piece.size();
    // A hole, or a run that does not lie inside the volume, holds no bits
    // that can be trusted: its part stays in use.
    if (!ExtentIsClusterRun(&extent) || extent.startCluster >= volumeClusters ||
        extent.clusterCount > volumeClusters - extent.startCluster) {
      continue;
    }
    if (!volume().ReadSectors(extent.startCluster * geometry_.sectorsPerCluster,
                              std::as_writable_bytes(piece))) {
      // A bitmap that cannot be read in full (a bad sector, an image cut
      // short) still lets the scan list what it finds.
      std::fill(piece.begin(), piece.end(), uint8_t{0xFF});
    }
  }
  return true;
}

void NtfsScanner::FinishResults() {
  LowerGradesForUnreadable(results(), volume(),
                           ClusterLayout{geometry_.clusterBytes(), 0, 0});
}

void NtfsScanner::FreeScanTables() {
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
