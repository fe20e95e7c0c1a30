// The NTFS scanner: the scan worker's sequence. It checks the boot sector,
// loads the $MFT's map and the volume bitmap, and runs the passes, each a
// class of its own that borrows what it needs through an NtfsPassContext:
//   quick scan   QuickScanPass (quick_scan.h)
//   Full Scan    QuickScanPass, then FreeClusterPass (free_cluster_pass.h)
//   Unformatting UnformatSweep (unformat_sweep.h), then MftRebuildPass
//                (mft_rebuild.h)
//
// The worker alone touches the scan tables and the tree while it runs (see
// Scanner for the threads).
#ifndef UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_
#define UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/arena.h"
#include "engine/ntfs/attribute_list_resolver.h"
#include "engine/ntfs/boot_sector.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/pass_context.h"
#include "engine/ntfs/record_linker.h"
#include "engine/ntfs/record_source.h"
#include "engine/ntfs/unformat_sweep.h"
#include "engine/scanner.h"

namespace undel::ntfs {

class NtfsScanner final : public Scanner {
 public:
  explicit NtfsScanner(ErrorRecord& errors);
  ~NtfsScanner() override;

  // Valid after a scan got past the boot sector check.
  const NtfsGeometry& geometry() const { return geometry_; }
  const MftMap& mftMap() const { return mft_; }

 protected:
  bool RunScan() override;
  // Lowers the grades of entries whose clusters a rescue map marks unread.
  void FinishResults() override;
  void FreeScanTables() override;
  void ClearSystemFileLists() override;
  void ResetVolumeState() override;
  std::optional<uint64_t> DamageCount(int32_t kind) const override;
  std::vector<std::pair<std::string, uint64_t>> CorruptFields() const override {
    return damage_.CorruptFields();
  }
  bool ClearSetsPhase() const override { return request().unformatMode == 0; }

 private:
  // Forwards the passes' progress to the control block, under its lock.
  class Reporter final : public NtfsPassReporter {
   public:
    explicit Reporter(NtfsScanner& scanner) : scanner_(scanner) {}
    bool StopRequested() override;
    bool PollPoint() override;
    void StartProgress(uint64_t end) override;
    void SetProgressPosition(uint64_t position) override;
    void FileFound(std::u16string_view name) override;
    void FolderFound() override;

   private:
    NtfsScanner& scanner_;
  };

  // The $MFT's extents and record count from record 0.
  bool LoadMftExtents();
  // $Bitmap's extents and contents from record 6.
  bool LoadVolumeBitmap();
  // What the passes borrow for this scan.
  NtfsPassContext PassContext();
  // The Unformatting Scan: the sweep over the whole volume, then the
  // rebuild from the $MFT it chose.
  bool RunUnformatScan();

  std::array<std::byte, kBootSectorSize> bootSector_{};
  // What the record decoders read further records and clusters from.
  VolumeRecordSource recordSource_{volume()};
  NtfsGeometry geometry_;
  MftMap mft_{geometry_};
  AttributeListResolver attributeLists_{geometry_, recordSource_, mft_,
                                        errors()};
  Arena systemFileArena_;
  ExtentList bitmapExtents_{};
  std::vector<uint8_t> volumeBitmap_;

  // Read by DamageCount from other threads while the scan runs.
  NtfsDamageCounters damage_;
  Reporter reporter_{*this};
  // The record tables of the quick pass (kept for the free-cluster pass)
  // or of the rebuild.
  RecordLinker linker_{results(), damage_};
  // What the Unformatting Scan's sweep left for its rebuild.
  UnformatFindings unformatFindings_;
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_
