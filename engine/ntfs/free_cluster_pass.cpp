// The Full Scan's second pass: the clusters the volume bitmap marks free
// are read for file records that no live structure points to any more;
// what they hold is added to the quick pass's tree as deleted.
#include "engine/ntfs/free_runs.h"
#include "engine/ntfs/ntfs_scanner.h"
#include "engine/tree.h"

namespace undel::ntfs {

bool NtfsScanner::FreeClusterPass() {
  const uint64_t volumeClusters = geometry_.volumeClusters();
  // The quick pass counted records; this pass counts clusters.
  SetProgressRange(0, volumeClusters);
  RecordDecoder decoder = MakeDecoder(results().arena());
  std::vector<std::byte> chunk = MakeChunkBuffer();

  bool completed = true;
  FreeRunWalker walker(volumeBitmap_, volumeClusters);
  for (std::optional<ClusterRun> run = walker.Next(); run;
       run = walker.Next()) {
    if (!ScanClusterRun(run->start, run->end, chunk,
                        [&](uint64_t sector, std::span<std::byte> block) {
                          DecodeFoundRecord(decoder, block, sector);
                        })) {
      completed = false;
      break;
    }
  }
  // What was found before a stop is linked too: a stopped scan is cleared
  // afterwards anyway, a failed one keeps its tree.
  const bool linked = LinkFoundRecords();
  SetProgressPosition(volumeClusters);
  return completed && linked;
}

void NtfsScanner::DecodeFoundRecord(RecordDecoder& decoder,
                                    std::span<std::byte> record,
                                    uint64_t sector) {
  ResultNode* node = DecodeFoundBlock(decoder, record, sector);
  if (node == nullptr) return;
  // Where the record was found, as for every other node: a resident file's
  // one extent points into this record.
  static_cast<NtfsEntry*>(node->entry)->recordPosition = sector;
  CountFoundNode(*node);
  RegisterFoundFolder(node);
}

void NtfsScanner::RegisterFoundFolder(ResultNode* node) {
  const auto* entry = static_cast<const NtfsEntry*>(node->entry);
  const uint64_t recordNumber = entry->recordNumber;
  if (!node->isListed || !node->isDirectory || recordNumber == 0) return;
  ResultNode** slot = nullptr;
  if (recordNumber < mft_.recordCount()) {
    slot = &nodeIndex_[recordNumber];
    if (*slot == nullptr) {
      *slot = node;
      return;
    }
  } else {
    const auto found = lostFolderByParent_.find(recordNumber);
    if (found == lostFolderByParent_.end()) {
      if (lostFolders_.size() < kMaxLostFolders) {
        lostFolderByParent_.emplace(recordNumber, lostFolders_.size());
        lostFolders_.push_back(node);
      }
      return;
    }
    slot = &lostFolders_[found->second];
  }
  // A made-up "Dir" folder gives way to the folder it stood for; a genuine
  // record keeps its slot.
  if (!static_cast<const NtfsEntry*>((*slot)->entry)->isGenuine) *slot = node;
}

bool NtfsScanner::LinkFoundRecords() {
  if (unknownFolder_ == nullptr) {
    // The quick pass ended before it made the lost-files folder.
    unknownFolder_ = MakeUnknownFolder();
    results().Attach(unknownFolder_, results().tree().firstRoot);
    if (!nodeIndex_.empty()) nodeIndex_.back() = unknownFolder_;
  }
  for (ResultNode* node = results().First(); node != nullptr;
       node = node->nextCreated) {
    if (ScanPollPoint()) return false;
    RelinkNode(node);
  }
  return true;
}

void NtfsScanner::RelinkNode(ResultNode* node) {
  if (!node->isListed || node == unknownFolder_) return;
  const auto* entry = static_cast<const NtfsEntry*>(node->entry);
  if (!entry->isGenuine) {
    if (node->parent != unknownFolder_) results().Move(node, unknownFolder_);
    return;
  }
  // A node already below the folder its parent reference names stays
  // where it is: moving it again would only change the order of the
  // children, at a cost that grows with the folder.
  const uint64_t parentRecord = ParentRecordOf(*entry);
  if (node->parent != nullptr && parentRecord + 1 < mft_.recordCount() &&
      nodeIndex_[parentRecord] == node->parent && node->parent->isListed &&
      node->parent->isDirectory) {
    return;
  }
  LinkToParent(node);
}

}  // namespace undel::ntfs
