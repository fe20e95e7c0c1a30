#include "engine/ntfs/quick_scan.h"

#include "engine/ntfs/mft_walk.h"

namespace undel::ntfs {

bool QuickScanPass::Run() {
  RecordDecoder decoder = context_.MakeDecoder(context_.results.arena());
  MftWalk walk(context_, linker_);
  // A source that went away mid-walk ends it early too, but the records
  // read so far are linked and kept.
  const bool walked = walk.Run(
      /*checkMapping=*/true, MftWalk::IfSourceGone::kLinkWhatWasRead,
      [&](uint64_t sector, uint64_t number, std::span<std::byte> record) {
        walk.PlaceRecord(decoder, sector, number, record);
      });
  if (walked) linker_.LinkParents(context_.reporter);
  return true;
}

}  // namespace undel::ntfs
