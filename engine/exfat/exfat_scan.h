// An exFAT scan: the boot region (the backup one when the main one is
// unreadable or invalid), the allocation bitmap, the Quick Scan's walk and,
// for a Full Scan, the sweep of the free clusters for entry sets.
//
// Runs on the scan worker only; not safe for concurrent use.
#ifndef UNDELEX_ENGINE_EXFAT_EXFAT_SCAN_H_
#define UNDELEX_ENGINE_EXFAT_EXFAT_SCAN_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/exfat/allocation_bitmap.h"
#include "engine/exfat/boot_region.h"
#include "engine/exfat/cluster_map.h"
#include "engine/exfat/directory_walk.h"
#include "engine/fat/pass_reporter.h"
#include "engine/fat/sector_source.h"
#include "engine/tree.h"

namespace undel::exfat {

// The boot region a scan goes by.
struct BootRegionChoice {
  ExfatGeometry geometry;
  bool usedBackup = false;       // the main region was unreadable or invalid
  bool checksumMatches = false;  // of the region used
  std::string refusal;           // when neither region is usable: why
};

// Reads the main boot region, and the backup one when the main one cannot
// be read or its boot sector is refused. nullopt with `refusal` set when
// neither is usable.
std::optional<BootRegionChoice> ChooseBootRegion(fat::SectorSource& source,
                                                 std::string& refusal);

class ExfatScan {
 public:
  ExfatScan(const ExfatGeometry& geometry, fat::SectorSource& source,
            ResultTreeStore& results, fat::PassReporter& reporter);

  // Loads the allocation bitmap; false when no bitmap of the volume can be
  // read.
  bool LoadBitmap();
  // Walks the directory tree (the Quick Scan). False when the root cannot
  // be read, or on a stop.
  bool WalkTree(std::u16string_view rootName);
  // The Full Scan's second pass: the sweep of the free clusters of the heap
  // for entry sets of folders the walk did not reach (deleted ones whose
  // entry is gone, those of an earlier format). A cluster holding whole
  // sets becomes a folder Dir<cluster> under the unknown folder, placed
  // instead where a found set names it as its first cluster. False on a
  // stop.
  bool SweepFreeClusters();

  ResultNode* unknownFolder() const {
    return walk_ ? walk_->unknownFolder() : nullptr;
  }
  const AllocationBitmap& bitmap() const { return bitmap_; }

 private:
  const ExfatGeometry& geometry_;
  fat::SectorSource& source_;
  ResultTreeStore& results_;
  fat::PassReporter& reporter_;
  AllocationBitmap bitmap_;
  ClusterMap clusters_;
  std::unique_ptr<DirectoryWalk> walk_;
};

}  // namespace undel::exfat

#endif  // UNDELEX_ENGINE_EXFAT_EXFAT_SCAN_H_
