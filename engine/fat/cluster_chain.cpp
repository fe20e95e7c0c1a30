#include "engine/fat/cluster_chain.h"

#include <algorithm>
#include <utility>

namespace undel::fat {

void ClusterChains::VisitCluster(uint64_t cluster) {
  uint8_t& seen = tables_.clusterSeen()[cluster];
  if (seen != 0) return;
  seen = kClusterVisited;
  ++newlyVisited_;
}

uint64_t ClusterChains::TakeNewlyVisited() {
  return std::exchange(newlyVisited_, 0);
}

uint64_t ClusterChains::NextInChain(uint64_t cluster) const {
  const uint32_t value = tables_.fatTable()[cluster];
  if (value >= geometry_.endOfChainMin || !geometry_.IsValidCluster(value)) {
    return 0;
  }
  return value;
}

uint64_t ClusterChains::ChainLength(uint64_t start) const {
  // Brent's cycle finding: no memory beyond a few counters, and at most a
  // few passes over the chain. A chain that ends is measured in one pass.
  uint64_t power = 1;
  uint64_t cycle = 1;
  uint64_t length = 1;  // clusters before `hare`
  uint64_t tortoise = start;
  uint64_t hare = NextInChain(start);
  while (hare != 0 && hare != tortoise) {
    if (power == cycle) {
      tortoise = hare;
      power *= 2;
      cycle = 0;
    }
    hare = NextInChain(hare);
    ++cycle;
    ++length;
  }
  if (hare == 0) return length;

  // The chain loops with a cycle of `cycle` clusters; find where the loop
  // begins.
  tortoise = hare = start;
  for (uint64_t i = 0; i < cycle; ++i) hare = NextInChain(hare);
  uint64_t lead = 0;
  while (tortoise != hare) {
    tortoise = NextInChain(tortoise);
    hare = NextInChain(hare);
    ++lead;
  }
  return lead + cycle;
}

Extent* ClusterChains::AppendRun(ExtentList& extents, uint64_t start) {
  Extent* run = results_.AppendExtent(extents);
  run->startCluster = start;
  return run;
}

bool ClusterChains::FollowFileChain(const DirectoryEntry& entry,
                                    ExtentList& extents) {
  lastChainEnd_ = ChainEnd::kBroken;
  if (entry.size == 0) {
    lastChainEnd_ = ChainEnd::kEndOfChain;
    AppendRun(extents, 0);
    extents.totalClusters = 0;
    extents.freeClusters = 0;
    return true;
  }
  const uint64_t first = entry.firstCluster;
  if (!geometry_.IsValidCluster(first)) return false;

  VisitCluster(first);
  Extent* extent = AppendRun(extents, first);
  uint64_t run = 1;
  uint64_t closed = 0;
  uint64_t current = first;
  // Clusters the chain holds after `first` before it would come back to one
  // it has passed.
  uint64_t remaining = ChainLength(first) - 1;
  bool endedAtEndOfChain = false;
  for (;;) {
    const uint32_t next = tables_.fatTable()[current];
    if (next >= geometry_.endOfChainMin) {
      endedAtEndOfChain = true;
      lastChainEnd_ = ChainEnd::kEndOfChain;
      break;
    }
    // Outside the volume; on most volumes this includes the bad-cluster
    // mark.
    if (next >= geometry_.tableEntries()) return false;
    if (next < 2) break;   // free or reserved: the chain is broken
    if (remaining == 0) {  // back to a cluster already passed: a loop
      lastChainEnd_ = ChainEnd::kLoop;
      break;
    }
    --remaining;
    VisitCluster(next);
    if (next == current + 1) {
      ++run;
    } else {
      extent->clusterCount = run;
      closed += run;
      extent = AppendRun(extents, next);
      run = 1;
    }
    current = next;
  }
  extent->clusterCount = run;
  extents.totalClusters = closed + run;
  extents.freeClusters = closed + run;
  return endedAtEndOfChain;
}

bool ClusterChains::GuessDeletedExtent(const DirectoryEntry& entry,
                                       ExtentList& extents) {
  if (entry.size == 0) {
    AppendRun(extents, 0);
    extents.totalClusters = 0;
    extents.freeClusters = 0;
    return true;
  }
  const uint64_t first = entry.firstCluster;
  if (!geometry_.IsValidCluster(first)) return false;
  const uint64_t clusterBytes = geometry_.clusterBytes();
  const uint64_t needed =
      (uint64_t{entry.size} + clusterBytes - 1) / clusterBytes;
  // The last guessed cluster, first + needed - 1, must lie on the volume.
  if (needed > geometry_.tableEntries() - first) return false;

  IndexFreeClusters();
  if (!fatTellsFreeClusters_ || !GuessSkippingUsed(first, needed, extents)) {
    GuessContiguous(first, needed, extents);
  }
  extents.totalClusters = needed;
  uint64_t free = 0;
  const auto fat = tables_.fatTable();
  for (const ExtentItem* item = extents.firstExtent; item != nullptr;
       item = item->next) {
    const Extent run = *item->extent;  // a copy: the record is packed
    const auto clusters = fat.subspan(run.startCluster, run.clusterCount);
    free +=
        static_cast<uint64_t>(std::count(clusters.begin(), clusters.end(), 0u));
  }
  extents.freeClusters = free;
  return true;
}

void ClusterChains::GuessContiguous(uint64_t first, uint64_t count,
                                    ExtentList& extents) {
  AppendRun(extents, first)->clusterCount = count;
}

bool ClusterChains::IsTakeable(uint64_t cluster) const {
  return tables_.fatTable()[cluster] == 0 &&
         (tables_.clusterSeen()[cluster] & kFolderDataRead) == 0;
}

bool ClusterChains::GuessSkippingUsed(uint64_t first, uint64_t count,
                                      ExtentList& extents) {
  const uint64_t end = geometry_.tableEntries();
  // Free clusters after `first` up to the end of its block, then whole
  // blocks from the index: too few means no guess of this kind.
  const uint64_t nextBlock = first / kIndexBlock + 1;
  uint64_t freeAfter =
      nextBlock < freeFromBlock_.size() ? freeFromBlock_[nextBlock] : 0;
  for (uint64_t c = first + 1; c < std::min(end, nextBlock * kIndexBlock);
       ++c) {
    if (tables_.fatTable()[c] == 0) ++freeAfter;
  }
  if (freeAfter < count - 1) return false;

  // The clusters to take, as runs; the loop ends once `count` are taken, or
  // at the end of the volume when folder clusters took some of the free
  // ones the index counted.
  std::vector<Extent> runs;
  runs.push_back({first, 1});
  uint64_t taken = 1;
  for (uint64_t c = first + 1; taken < count && c < end;) {
    if (c % kIndexBlock == 0 && freeInBlock_[c / kIndexBlock] == 0) {
      c += kIndexBlock;  // a block without a free cluster
      continue;
    }
    if (IsTakeable(c)) {
      Extent& last = runs.back();
      if (last.startCluster + last.clusterCount == c) {
        ++last.clusterCount;
      } else {
        runs.push_back({c, 1});
      }
      ++taken;
    }
    ++c;
  }
  if (taken < count) return false;
  for (const Extent& run : runs) {
    AppendRun(extents, run.startCluster)->clusterCount = run.clusterCount;
  }
  return true;
}

void ClusterChains::IndexFreeClusters() {
  if (indexed_) return;
  indexed_ = true;
  const auto fat = tables_.fatTable();
  const uint64_t end = geometry_.tableEntries();
  const uint64_t blocks = (end + kIndexBlock - 1) / kIndexBlock;
  freeInBlock_.assign(blocks, 0);
  freeFromBlock_.assign(blocks + 1, 0);
  // A FAT that holds many values no writer puts there (a reserved value, a
  // cluster beyond the volume, a FAT32 entry with reserved high bits but no
  // end mark) is not a FAT any more, or never was: it cannot tell which
  // clusters live files hold.
  uint64_t strange = 0;
  for (uint64_t c = 2; c < end; ++c) {
    const uint32_t value = fat[c];
    if (value == 0) {
      ++freeInBlock_[c / kIndexBlock];
      continue;
    }
    const uint32_t low28 = value & 0x0FFFFFFF;
    const bool endOfChain = geometry_.fatType == kFat32
                                ? low28 >= geometry_.endOfChainMin
                                : value >= geometry_.endOfChainMin;
    const bool strangeHighBits =
        geometry_.fatType == kFat32 && value != low28 && !endOfChain;
    if (value == 1 || strangeHighBits ||
        (!endOfChain && value != geometry_.badClusterMark && value >= end)) {
      ++strange;
    }
  }
  for (uint64_t b = blocks; b-- > 0;) {
    freeFromBlock_[b] = freeFromBlock_[b + 1] + freeInBlock_[b];
  }
  // Real tables hold none; a few are damage, one in eight is no table.
  fatTellsFreeClusters_ = strange <= (end - 2) / 8;
}

bool ClusterChains::FollowFolderChain(const DirectoryEntry& entry,
                                      ExtentList& extents, bool deleted) {
  lastChainEnd_ = ChainEnd::kBroken;
  const uint64_t first = entry.firstCluster;
  if (!geometry_.IsValidCluster(first)) {
    AppendRun(extents, 2);
    extents.totalClusters = 0;
    extents.freeClusters = 0;
    return false;
  }
  Extent* extent = AppendRun(extents, first);
  const auto seen = tables_.clusterSeen();
  if (deleted && seen[first] != 0) {
    // Another walk owns this cluster now.
    extents.totalClusters = 0;
    extents.freeClusters = 0;
    return false;
  }
  VisitCluster(first);

  uint64_t run = 1;
  uint64_t closed = 0;
  uint64_t current = first;
  uint64_t remaining = ChainLength(first) - 1;
  bool endedAtEndOfChain = false;
  for (;;) {
    const uint32_t next = tables_.fatTable()[current];
    if (next >= geometry_.endOfChainMin) {
      endedAtEndOfChain = true;
      lastChainEnd_ = ChainEnd::kEndOfChain;
      break;
    }
    if (next == geometry_.badClusterMark) {
      --run;  // the cluster the walk stands on is bad
      break;
    }
    if (next >= geometry_.tableEntries() || next < 2) break;
    if (remaining == 0) {  // a loop
      lastChainEnd_ = ChainEnd::kLoop;
      break;
    }
    --remaining;
    if (next == current + 1) {
      if (deleted && seen[next] != 0) {
        --run;  // the cluster the walk stands on is dropped
        break;
      }
      VisitCluster(next);
      ++run;
    } else {
      extent->clusterCount = run;
      if (deleted && seen[next] != 0) {
        --run;  // the run in progress loses its last cluster
        break;
      }
      VisitCluster(next);
      closed += run;
      extent = AppendRun(extents, next);
      run = 1;
    }
    current = next;
  }
  extent->clusterCount = run;
  extents.totalClusters = closed + run;
  extents.freeClusters = closed + run;
  return endedAtEndOfChain;
}

}  // namespace undel::fat
