// The Unformatting Scan's second pass: the $MFT the sweep chose (an older
// one, or the live one) is walked record by record like the quick pass;
// each record takes the place of the sweep's node at the same location, and
// the sweep's other nodes are linked into the same tree.
#include <algorithm>

#include "engine/ntfs/ntfs_scanner.h"
#include "engine/tree.h"

namespace undel::ntfs {

bool NtfsScanner::RebuildFromMft() {
  const uint64_t recordCount = mft_.recordCount();
  SetProgressRange(0, recordCount);
  nodeIndex_.assign(recordCount + 1, nullptr);
  lostFolders_.clear();
  lostFolderByParent_.clear();
  unknownFolder_ = nullptr;

  RecordDecoder decoder = MakeDecoder(results().arena());
  decoder.SetClusterScale(rebuildClusterScale_);
  const MftWalkEnd end = WalkMftRecords(
      false,
      [&](uint64_t sector, uint64_t number, std::span<std::byte> record) {
        PlaceRebuiltRecord(decoder, sector, number, record);
      });
  if (end == MftWalkEnd::kEarly) return true;

  ResultNode* root =
      recordCount > kRootRecord ? nodeIndex_[kRootRecord] : nullptr;
  results().tree().firstRoot = root;
  unknownFolder_ = MakeUnknownFolder();
  nodeIndex_[recordCount] = unknownFolder_;
  results().Attach(unknownFolder_, root);
  const bool linked = LinkRebuilt();
  locationTable_ = {};
  return linked;
}

void NtfsScanner::PlaceRebuiltRecord(RecordDecoder& decoder, uint64_t sector,
                                     uint64_t recordNumber,
                                     std::span<std::byte> record) {
  bool known = false;
  // The record is decoded afresh from the $MFT; the sweep's node for the
  // same bytes goes (it has no children yet: the sweep links nothing).
  if (ResultNode* swept = FindByLocation(sector, known)) {
    swept->isListed = 0;
    results().RemoveNode(swept);
  }
  PlaceRecord(decoder, sector, recordNumber, record,
              PlaceRules{.markDeleted = foundMftCopy_, .count = !known});
}

ResultNode* NtfsScanner::FindByLocation(uint64_t sector, bool& known) {
  const auto found =
      std::lower_bound(locationTable_.begin(), locationTable_.end(), sector,
                       [](const LocationEntry& entry, uint64_t location) {
                         return entry.location < location;
                       });
  known = found != locationTable_.end() && found->location == sector;
  if (!known || !found->unclaimed) return nullptr;
  found->unclaimed = false;
  return found->node;
}

bool NtfsScanner::LinkRebuilt() {
  // The sweep's folders that the $MFT did not hold can still be the
  // parents of what was found.
  for (const LocationEntry& entry : locationTable_) {
    if (entry.unclaimed && entry.node->isListed)
      RegisterFoundFolder(entry.node);
  }
  for (ResultNode* node = results().First(); node != nullptr;
       node = node->nextCreated) {
    if (ScanPollPoint()) return false;
    if (!node->isListed ||
        !static_cast<const NtfsEntry*>(node->entry)->isGenuine) {
      continue;
    }
    RelinkNode(node);
  }
  return true;
}

}  // namespace undel::ntfs
