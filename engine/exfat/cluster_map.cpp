#include "engine/exfat/cluster_map.h"

#include <algorithm>
#include <unordered_set>

#include "engine/bytes.h"

namespace undel::exfat {
namespace {

constexpr uint64_t kWindowEntries = 16384;  // 64 KiB of the FAT
constexpr uint32_t kEndOfChain = 0xFFFFFFFF;

}  // namespace

void AppendCluster(ClusterRuns& runs, uint64_t cluster) {
  if (!runs.runs.empty() &&
      runs.runs.back().first + runs.runs.back().count == cluster) {
    ++runs.runs.back().count;
  } else {
    runs.runs.push_back({cluster, 1});
  }
  ++runs.clusters;
}

ClusterMap::ClusterMap(const ExfatGeometry& geometry, fat::SectorSource& source,
                       const AllocationBitmap& bitmap)
    : geometry_(geometry), source_(source), bitmap_(bitmap) {}

std::optional<uint32_t> ClusterMap::Next(uint64_t cluster) {
  if (!geometry_.IsValidCluster(cluster)) return std::nullopt;
  const uint64_t windowFirst = cluster / kWindowEntries * kWindowEntries;
  if (windowFirst != windowFirstEntry_) {
    // The FAT covers every cluster of the heap (checked with the boot
    // sector); the last window is cut at the heap's end.
    const uint64_t entries =
        std::min(kWindowEntries, geometry_.clusterEnd() - windowFirst);
    window_.assign(static_cast<size_t>(entries * 4), std::byte{0});
    const uint64_t offset = geometry_.ActiveFatByte() + windowFirst * 4;
    if (!source_.MayHold(offset, window_.size()) ||
        !source_.ReadAt(offset, window_)) {
      windowFirstEntry_ = UINT64_MAX;
      return std::nullopt;
    }
    windowFirstEntry_ = windowFirst;
  }
  return LeReader(window_).U32(
      static_cast<size_t>((cluster - windowFirst) * 4));
}

ClusterRuns ClusterMap::FollowChain(uint64_t first, uint64_t wanted) {
  if (wanted == 0) wanted = geometry_.clusterCount;
  ClusterRuns runs;
  std::unordered_set<uint64_t> seen;
  uint64_t cluster = first;
  while (runs.clusters < wanted) {
    if (!geometry_.IsValidCluster(cluster)) {
      runs.broken = true;
      return runs;
    }
    if (!seen.insert(cluster).second) {
      runs.broken = true;
      runs.looped = true;
      return runs;
    }
    AppendCluster(runs, cluster);
    if (runs.clusters == wanted) break;
    const std::optional<uint32_t> next = Next(cluster);
    if (!next) {
      runs.broken = true;
      return runs;
    }
    if (*next == kEndOfChain) {
      // A chain that ends early is as long as it is; only a folder (wanted
      // 0 above) ends here as it should.
      runs.broken = runs.clusters < wanted && wanted != geometry_.clusterCount;
      return runs;
    }
    cluster = *next;
  }
  return runs;
}

ClusterRuns ClusterMap::ContiguousRun(uint64_t first, uint64_t wanted) const {
  ClusterRuns runs;
  if (!geometry_.IsValidCluster(first)) {
    runs.broken = wanted != 0;
    return runs;
  }
  const uint64_t available = geometry_.clusterEnd() - first;
  const uint64_t count = std::min(wanted, available);
  if (count != 0) runs.runs.push_back({first, count});
  runs.clusters = count;
  runs.broken = count < wanted;
  return runs;
}

ClusterRuns ClusterMap::DeletedChain(uint64_t first, uint64_t wanted) {
  if (wanted == 0 || !geometry_.IsValidCluster(first)) {
    ClusterRuns none;
    none.broken = wanted != 0;
    return none;
  }
  // Most writers leave the FAT of a deleted file as it was: a chain of the
  // right length over free clusters, ending with the end mark, is that
  // file's unless something since reused those clusters without a chain.
  ClusterRuns chain = FollowChain(first, wanted);
  if (!chain.broken && chain.clusters == wanted &&
      FreeClusters(chain) == wanted) {
    const uint64_t last = chain.runs.back().first + chain.runs.back().count - 1;
    if (Next(last) == kEndOfChain) return chain;
  }
  ClusterRuns guess;
  guess.guessed = wanted > 1;
  AppendCluster(guess, first);
  for (uint64_t cluster = first + 1;
       guess.clusters < wanted && cluster < geometry_.clusterEnd(); ++cluster) {
    if (!bitmap_.IsUsed(cluster)) AppendCluster(guess, cluster);
  }
  guess.broken = guess.clusters < wanted;
  return guess;
}

bool ReadClusterRuns(const ExfatGeometry& geometry, fat::SectorSource& source,
                     const ClusterRuns& runs, uint64_t maxBytes,
                     std::vector<std::byte>& out) {
  out.clear();
  const uint64_t clusterBytes = geometry.clusterBytes();
  for (const ClusterRun& run : runs.runs) {
    // Run counts are below the heap's cluster count, and the heap lies
    // inside the volume: no product wraps.
    const uint64_t bytes =
        std::min(run.count * clusterBytes, maxBytes - out.size());
    if (bytes == 0) break;
    const uint64_t offset = geometry.ClusterToByte(run.first);
    if (!source.MayHold(offset, bytes)) return false;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(bytes));
    if (!source.ReadAt(offset, std::span(out).subspan(at))) return false;
  }
  return true;
}

bool ReadAllocationBitmap(const ExfatGeometry& geometry,
                          fat::SectorSource& source, ClusterMap& clusters,
                          AllocationBitmap& bitmap) {
  // The bitmap entry lies near the start of the root: its first cluster is
  // enough to find it.
  const ClusterRuns rootStart = clusters.FollowChain(geometry.rootCluster, 1);
  std::vector<std::byte> root;
  if (!ReadClusterRuns(geometry, source, rootStart, geometry.clusterBytes(),
                       root)) {
    return false;
  }
  // With two FATs the flags say which bitmap goes with which; the active
  // FAT's bitmap is the one in use.
  const uint8_t wantedFlag =
      (geometry.volumeFlags & 1) != 0 && geometry.numberOfFats == 2 ? 1 : 0;
  const uint64_t needed = (geometry.clusterCount + 7) / 8;
  for (const BitmapLocation& location : FindBitmapEntries(root)) {
    if ((location.flags & 1) != wantedFlag || location.length < needed) {
      continue;
    }
    const uint64_t count =
        (needed + geometry.clusterBytes() - 1) / geometry.clusterBytes();
    const ClusterRuns runs = clusters.FollowChain(location.firstCluster, count);
    std::vector<std::byte> bits;
    if (runs.broken || runs.clusters < count ||
        !ReadClusterRuns(geometry, source, runs, needed, bits)) {
      continue;
    }
    if (bitmap.Assign(geometry, std::move(bits))) return true;
  }
  return false;
}

uint64_t ClusterMap::FreeClusters(const ClusterRuns& runs) const {
  uint64_t free = 0;
  for (const ClusterRun& run : runs.runs) {
    for (uint64_t i = 0; i < run.count; ++i) {
      if (!bitmap_.IsUsed(run.first + i)) ++free;
    }
  }
  return free;
}

}  // namespace undel::exfat
