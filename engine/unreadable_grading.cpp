#include "engine/unreadable_grading.h"

#include <algorithm>
#include <unordered_set>

namespace undel {
namespace {

// The clusters of `list`'s runs that touch an unfinished range.
uint64_t CountUnreadableClusters(const ExtentList& list,
                                 const VolumeReader& volume,
                                 const ClusterLayout& layout) {
  uint64_t unreadable = 0;
  for (const ExtentItem* item = list.firstExtent; item != nullptr;
       item = item->next) {
    if (item->extent == nullptr) continue;
    const Extent extent = *item->extent;  // a copy: the record is packed
    if (!ExtentIsClusterRun(&extent) || extent.clusterCount == 0 ||
        extent.startCluster < layout.firstCluster) {
      continue;
    }
    // Runs were checked against the volume when they were found; one whose
    // position does not fit 64 bits is no run of this volume.
    uint64_t offset = 0;
    if (__builtin_mul_overflow(extent.startCluster - layout.firstCluster,
                               layout.clusterBytes, &offset) ||
        __builtin_add_overflow(offset, layout.firstClusterByte, &offset)) {
      continue;
    }
    unreadable += volume.CountUnreadableUnits(offset, layout.clusterBytes,
                                              extent.clusterCount);
  }
  return unreadable;
}

ExtentList* ExtentsOf(const ResultTreeStore& results, void* entry) {
  if (entry == nullptr) return nullptr;
  if (results.isNtfs()) {
    auto* ntfs = static_cast<NtfsEntry*>(entry);
    // A folder's data is not collected.
    return ntfs->extents.isFolderRecord != 0 ? nullptr : &ntfs->extents;
  }
  return &static_cast<FatEntry*>(entry)->extents;
}

}  // namespace

void LowerGradesForUnreadable(ResultTreeStore& results,
                              const VolumeReader& volume,
                              const ClusterLayout& layout) {
  if (!volume.hasUnreadableRanges() || layout.clusterBytes == 0) return;
  std::unordered_set<const void*> visited;
  for (ResultNode* node = results.First(); node != nullptr;
       node = node->nextCreated) {
    void* const entry = node->entry;  // a copy: the record is packed
    ExtentList* list = ExtentsOf(results, entry);
    if (list == nullptr || !visited.insert(entry).second) continue;
    const uint64_t free = list->freeClusters;  // a copy: packed
    const uint64_t lowered =
        std::min(CountUnreadableClusters(*list, volume, layout), free);
    if (lowered == 0) continue;
    list->freeClusters = free - lowered;
    results.NoteUnreadClusters(entry, lowered);
  }
}

}  // namespace undel
