// The quick pass of the NTFS scanner: every record of the live $MFT becomes
// a node, linked to its parent folder by the parent reference of its
// $FILE_NAME; orphans go to the lost-files folder. Used by the scan worker
// only.
#ifndef UNDELEX_ENGINE_NTFS_QUICK_SCAN_H_
#define UNDELEX_ENGINE_NTFS_QUICK_SCAN_H_

#include "engine/ntfs/pass_context.h"
#include "engine/ntfs/record_linker.h"

namespace undel::ntfs {

class QuickScanPass {
 public:
  // `linker` keeps the record tables for a free-cluster pass after this one.
  QuickScanPass(const NtfsPassContext& context, RecordLinker& linker)
      : context_(context), linker_(linker) {}

  // A stop, or a record the map cannot place, ends the pass early with
  // nothing linked; the pass still succeeds (a stopped scan is cleared).
  bool Run();

 private:
  const NtfsPassContext& context_;
  RecordLinker& linker_;
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_QUICK_SCAN_H_
