/*
 * Replays the chosen $MFT through MftWalk, so each record decoded from it replaces the sweep's
 * node at the same sector, and then links the whole tree. The sweep's locations form a vector
 * sorted by sector that is searched by binary search, and a node is claimed at most once through
 * its unclaimed flag. The locations are emptied after linking, so every lookup must happen during
 * the walk.
 */
#include "engine/ntfs/mft_rebuild.h"

#include <algorithm>

#include "engine/tree.h"

namespace undel::ntfs {

bool MftRebuildPass::Run() {
  RecordDecoder decoder = context_.MakeDecoder(context_.results.arena());
  decoder.SetClusterScale(findings_.rebuildClusterScale);
  MftWalk walk(context_, linker_);
  if (!walk.Run(
          /*checkMapping=*/false, MftWalk::IfSourceGone::kLinkNothing,
          [&](uint64_t sector, uint64_t number, std::span<std::byte> record) {
            PlaceRebuiltRecord(walk, decoder, sector, number, record);
          })) {
    return true;
  }
  const bool linked = LinkRebuilt();
  findings_.locations = {};
  return linked;
}

void MftRebuildPass::PlaceRebuiltRecord(MftWalk& walk, RecordDecoder& decoder,
                                        uint64_t sector, uint64_t recordNumber,
                                        std::span<std::byte> record) {
  bool known = false;
  // The record is decoded afresh from the $MFT; the sweep's node for the
  // same bytes goes (it has no children yet: the sweep links nothing).
  if (ResultNode* swept = FindByLocation(sector, known)) {
    swept->isListed = 0;
    context_.results.RemoveNode(swept);
  }
  walk.PlaceRecord(
      decoder, sector, recordNumber, record,
      PlaceRules{.markDeleted = findings_.foundMftCopy, .count = !known});
}

ResultNode* MftRebuildPass::FindByLocation(uint64_t sector, bool& known) {
  using LocationEntry = UnformatFindings::LocationEntry;
  std::vector<LocationEntry>& locations = findings_.locations;
  const auto found =
      std::lower_bound(locations.begin(), locations.end(), sector,
                       [](const LocationEntry& entry, uint64_t location) {
                         return entry.location < location;
                       });
  // Known holds even for a location that is already claimed: a second record at that sector finds
  // no node but is still not counted.
  known = found != locations.end() && found->location == sector;
  if (!known || !found->unclaimed) return nullptr;
  found->unclaimed = false;
  return found->node;
}

bool MftRebuildPass::LinkRebuilt() {
  // The sweep's folders that the $MFT did not hold can still be the
  // parents of what was found.
  for (const UnformatFindings::LocationEntry& entry : findings_.locations) {
    // Only unclaimed sweep folders are registered; the claimed ones were replaced by the $MFT's
    // own records.
    if (entry.unclaimed && entry.node->isListed) {
      linker_.RegisterFoundFolder(entry.node);
    }
  }
  for (ResultNode* node = context_.results.First(); node != nullptr;
       node = node->nextCreated) {
    if (context_.reporter.PollPoint()) return false;
    // The sweep nodes the rebuild replaced were unlisted before removal, so they are not relinked.
    if (!node->isListed ||
        !static_cast<const NtfsEntry*>(node->entry)->isGenuine) {
      continue;
    }
    linker_.RelinkNode(node);
  }
  return true;
}

}  // namespace undel::ntfs
