// The Unformatting Scan's second pass: the $MFT the sweep chose (an older
// one, or the live one) is walked record by record like the quick pass;
// each record takes the place of the sweep's node at the same location, and
// the sweep's other nodes are linked into the same tree. Used by the scan
// worker only.
#ifndef UNDELEX_ENGINE_NTFS_MFT_REBUILD_H_
#define UNDELEX_ENGINE_NTFS_MFT_REBUILD_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/ntfs/mft_walk.h"
#include "engine/ntfs/pass_context.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/record_linker.h"
#include "engine/ntfs/unformat_sweep.h"

namespace undel::ntfs {

class MftRebuildPass {
 public:
  // `findings` are the sweep's, with the $MFT it chose adopted
  // (AdoptChosenMft); the rebuild claims their nodes.
  MftRebuildPass(const NtfsPassContext& context, RecordLinker& linker,
                 UnformatFindings& findings)
      : context_(context), linker_(linker), findings_(findings) {}

  // False when the linking was stopped. A walk that ended early links
  // nothing and still succeeds.
  bool Run();

 private:
  void PlaceRebuiltRecord(MftWalk& walk, RecordDecoder& decoder,
                          uint64_t sector, uint64_t recordNumber,
                          std::span<std::byte> record);
  // The sweep's node at `sector`, which the rebuild claims; null when none.
  // `known` tells whether the sweep met a record there at all.
  ResultNode* FindByLocation(uint64_t sector, bool& known);
  bool LinkRebuilt();

  const NtfsPassContext& context_;
  RecordLinker& linker_;
  UnformatFindings& findings_;
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_MFT_REBUILD_H_
