#include "engine/fat/cluster_chain.h"

#include <algorithm>
#include <utility>

namespace undel::fat {

void ClusterChains::VisitCluster(uint64_t cluster) {
  uint8_t& seen = tables_.clusterSeen()[cluster];
  if (seen != 0) return;
  seen = 1;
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
  if (entry.size == 0) {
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
      break;
    }
    // Outside the volume; on most volumes this includes the bad-cluster
    // mark.
    if (next >= geometry_.tableEntries()) return false;
    if (next < 2) break;        // free or reserved: the chain is broken
    if (remaining == 0) break;  // back to a cluster already passed: a loop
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

  Extent* extent = AppendRun(extents, first);
  extent->clusterCount = needed;
  extents.totalClusters = needed;
  const auto fat = tables_.fatTable().subspan(first, needed);
  extents.freeClusters =
      static_cast<uint64_t>(std::count(fat.begin(), fat.end(), 0u));
  return true;
}

bool ClusterChains::FollowFolderChain(const DirectoryEntry& entry,
                                      ExtentList& extents, bool deleted) {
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
      break;
    }
    if (next == geometry_.badClusterMark) {
      --run;  // the cluster the walk stands on is bad
      break;
    }
    if (next >= geometry_.tableEntries() || next < 2) break;
    if (remaining == 0) break;  // a loop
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
