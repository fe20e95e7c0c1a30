// The Full Scan's second pass: the clusters the volume bitmap marks free
// are read for file records that no live structure points to any more;
// what they hold is added to the quick pass's tree as deleted and linked
// through the quick pass's record tables. Used by the scan worker only.
#ifndef UNDELEX_ENGINE_NTFS_FREE_CLUSTER_PASS_H_
#define UNDELEX_ENGINE_NTFS_FREE_CLUSTER_PASS_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/ntfs/found_blocks.h"
#include "engine/ntfs/pass_context.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/record_linker.h"

namespace undel::ntfs {

class FreeClusterPass {
 public:
  // `linker` holds the tables the quick pass filled.
  FreeClusterPass(const NtfsPassContext& context, RecordLinker& linker)
      : context_(context), linker_(linker), blocks_(context) {}

  // False on a stop, or when the linking was stopped; what was found
  // before is linked either way.
  bool Run();

 private:
  void DecodeFoundRecord(RecordDecoder& decoder, std::span<std::byte> record,
                         uint64_t sector);
  bool LinkFoundRecords();

  const NtfsPassContext& context_;
  RecordLinker& linker_;
  FoundBlocks blocks_;
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_FREE_CLUSTER_PASS_H_
