// The FAT12/16/32 and exFAT scanner: its worker frame, the boot sector and
// allocation table, and the walk of the directory tree. The boot sector
// decides which of the two file systems a scan reads; an exFAT volume makes
// a tree of kExfatEntryKind.
#ifndef UNDELEX_ENGINE_FAT_FAT_SCANNER_H_
#define UNDELEX_ENGINE_FAT_FAT_SCANNER_H_

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "engine/exfat/boot_region.h"
#include "engine/exfat/exfat_scan.h"
#include "engine/fat/boot_sector.h"
#include "engine/fat/cluster_tables.h"
#include "engine/fat/directory_walk.h"
#include "engine/fat/pass_reporter.h"
#include "engine/fat/sector_source.h"
#include "engine/scanner.h"

namespace undel::fat {

class FatScanner final : public Scanner {
 public:
  explicit FatScanner(ErrorRecord& errors);
  ~FatScanner() override;

  // Valid after a scan got past the boot sector check, until the next
  // clear.
  const FatGeometry& geometry() const { return geometry_; }
  // The same for an exFAT volume, and whether the checksum of the boot
  // region used matched (a mismatch does not end the scan) and whether that
  // region was the backup.
  const exfat::ExfatGeometry& exfatGeometry() const { return exfatGeometry_; }
  bool exfatBootChecksumMatches() const { return exfatBootChecksumMatches_; }
  bool exfatUsedBackupBootRegion() const { return exfatUsedBackup_; }
  std::optional<uint64_t> DamageCount(int32_t kind) const override;

 protected:
  bool RunScan() override;
  // Hides the unknown folder when nothing was put into it, and lowers the
  // grades of entries whose clusters a rescue map marks unread.
  void FinishResults() override;
  // Closes the volume and frees the per-cluster tables.
  void ResetVolumeState() override;

 private:
  // Forwards the passes' progress to the control block, under its lock.
  class Reporter final : public PassReporter {
   public:
    explicit Reporter(FatScanner& scanner) : scanner_(scanner) {}
    bool StopRequested() override;
    void StartProgress(uint64_t end) override;
    void AdvanceProgress(uint64_t units) override;
    void FileFound(std::u16string_view name) override;
    void FolderFound() override;
    void EntriesRead(uint64_t count) override;
    void ChainBroken() override;
    void LoopCut() override;

   private:
    FatScanner& scanner_;
    // The worker is the only writer of the position and the last name, so
    // it keeps its own copies: the position is clamped without a read under
    // the lock, and a folder count leaves the last file's name in place.
    uint64_t position_ = 0;
    uint64_t end_ = 0;
    std::u16string lastFileName_;
  };

  // The exFAT side of RunScan.
  bool RunExfatScan();

  std::array<std::byte, kBootSectorSize> bootSector_{};
  exfat::ExfatGeometry exfatGeometry_;
  // Set by the scan worker, read by callers while it runs.
  std::atomic<bool> exfatBootChecksumMatches_{true};
  std::atomic<bool> exfatUsedBackup_{false};
  // What the FAT passes read and the damage they went past.
  std::atomic<uint64_t> entriesRead_{0};
  std::atomic<uint64_t> brokenChains_{0};
  std::atomic<uint64_t> loopsCut_{0};
  std::unique_ptr<exfat::ExfatScan> exfatScan_;
  FatGeometry geometry_;
  ClusterTables tables_;
  VolumeSectorSource source_;
  Reporter reporter_;
  std::unique_ptr<DirectoryWalk> walk_;
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_FAT_SCANNER_H_
