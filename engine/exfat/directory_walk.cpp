/*
 * Builds the result tree of an exFAT volume by walking its directories outward from the root. Walk
 * creates the root node and an invented folder for orphans, reads the root's chain, and passes its
 * bytes to AddEntrySets. AddEntrySets decodes entry sets and turns each one into a node through
 * AddSet. New folders go on pending_, and WalkPendingFolders takes them last in, first out.
 * ClusterMap places the data: FollowChain for live items, DeletedChain for deleted ones and
 * ContiguousRun when NoFatChain is set. folderByCluster_ maps each folder's first cluster to its
 * node, so a folder met again at that cluster is skipped.
 */
#include "engine/exfat/directory_walk.h"

#include <algorithm>

#include "engine/exfat/exfat_time.h"

namespace undel::exfat {
namespace {

uint8_t TypeAt(std::span<const std::byte> directory, size_t offset) {
  return std::to_integer<uint8_t>(directory[offset]);
}

uint64_t ClustersFor(uint64_t bytes, uint64_t clusterBytes) {
  // Rounds up: 5000 bytes in 4096-byte clusters need 2 clusters, and 0 bytes need 0. clusterBytes
  // is a power of two, never 0.
  return bytes / clusterBytes + (bytes % clusterBytes != 0 ? 1 : 0);
}

void StoreRuns(ResultTreeStore& results, const ClusterRuns& runs,
               uint64_t freeClusters, ExtentList& extents) {
  for (const ClusterRun& run : runs.runs) {
    Extent* extent = results.AppendExtent(extents);
    extent->startCluster = run.first;
    extent->clusterCount = run.count;
  }
  extents.totalClusters = runs.clusters;
  extents.freeClusters = freeClusters;
}

}  // namespace

DirectoryWalk::DirectoryWalk(const ExfatGeometry& geometry,
                             ClusterMap& clusters, ResultTreeStore& results,
                             fat::SectorSource& source,
                             fat::PassReporter& reporter)
    : geometry_(geometry),
      clusters_(clusters),
      results_(results),
      source_(source),
      reporter_(reporter) {}

bool DirectoryWalk::Walk(std::u16string_view rootName) {
  // Progress is counted in heap clusters; each folder that is read adds its cluster count.
  reporter_.StartProgress(geometry_.clusterCount);
  auto* rootEntry = results_.arena().New<ExfatEntry>();
  rootEntry->isGenuine = 1;
  rootEntry->attributes = kDirectoryAttribute;
  rootEntry->firstCluster = geometry_.rootCluster;
  rootEntry->name = results_.NewText(rootName);
  rootNode_ = results_.NewNode();
  rootNode_->isDirectory = 1;
  rootNode_->isListed = 1;
  rootNode_->entry = rootEntry;

  // A made-up folder: no times, no attributes of a folder read from disk.
  auto* unknownEntry = results_.arena().New<ExfatEntry>();
  unknownEntry->name = results_.NewText(kUnknownFolderName);
  unknownFolder_ = results_.NewNode();
  unknownFolder_->isDirectory = 1;
  unknownFolder_->isDeleted = 1;
  unknownFolder_->isListed = 1;
  unknownFolder_->entry = unknownEntry;
  // Orphans attached to this folder appear beneath the root.
  results_.Attach(unknownFolder_, rootNode_);

  // wanted 0 follows the root to its end mark, capped at the heap's cluster count.
  const ClusterRuns rootRuns = clusters_.FollowChain(geometry_.rootCluster, 0);
  NoteChainDamage(rootRuns);
  // The root is registered before its entries are read, so an entry naming the root's cluster is
  // refused by AddSet.
  folderByCluster_[geometry_.rootCluster] = rootNode_;
  std::vector<std::byte> rootBytes;
  // An unreadable root fails the whole walk, whereas an unreadable subfolder is only left empty.
  if (!ReadRuns(rootRuns, rootBytes)) return false;
  reporter_.EntriesRead(rootBytes.size() / kDirEntrySize);
  reporter_.AdvanceProgress(rootRuns.clusters);
  AddEntrySets(rootBytes, rootNode_, true);
  return WalkPendingFolders();
}

bool DirectoryWalk::WalkPendingFolders() {
  std::vector<std::byte> directory;
  while (!pending_.empty()) {
    // Stop is checked once per folder; the tree built so far stays as it is.
    if (reporter_.StopRequested()) return false;
    ResultNode* folder = pending_.back();
    pending_.pop_back();
    // Every node queued here was made by AddSet, which always gives it an ExfatEntry.
    const auto& entry = *static_cast<const ExfatEntry*>(folder->entry);
    const ClusterRuns runs = FolderClusters(entry, folder->isDeleted != 0);
    if (folder->isDeleted == 0) NoteChainDamage(runs);
    // A folder whose data cannot be read keeps its node; it just shows
    // nothing inside.
    if (runs.clusters == 0) continue;
    // A deleted folder's clusters that are in use again hold someone else's
    // data now: its entries are gone.
    if (folder->isDeleted != 0 &&
        clusters_.FreeClusters(runs) != runs.clusters) {
      continue;
    }
    if (!ReadRuns(runs, directory)) continue;
    reporter_.EntriesRead(directory.size() / kDirEntrySize);
    // Only deleted folders' clusters are recorded, and all of them were just found free.
    if (folder->isDeleted != 0) {
      for (const ClusterRun& run : runs.runs) {
        for (uint64_t i = 0; i < run.count; ++i) {
          walkedFreeClusters_.insert(run.first + i);
        }
      }
    }
    reporter_.AdvanceProgress(runs.clusters);
    AddEntrySets(directory, folder, true);
  }
  return true;
}

void DirectoryWalk::NoteChainDamage(const ClusterRuns& runs) {
  // Only the chains of live items count: a deleted item's chain is a guess
  // that may fall short without anything being damaged.
  if (runs.looped) {
    reporter_.LoopCut();
  } else if (runs.broken) {
    reporter_.ChainBroken();
  }
}

ClusterRuns DirectoryWalk::FolderClusters(const ExfatEntry& entry,
                                          bool deleted) {
  const uint64_t wanted =
      std::min(ClustersFor(entry.dataLength, geometry_.clusterBytes()),
               kMaxDirectoryBytes / geometry_.clusterBytes() + 1);
  if ((entry.streamFlags & kNoFatChainFlag) != 0) {
    return clusters_.ContiguousRun(entry.firstCluster, wanted);
  }
  if (!deleted) return clusters_.FollowChain(entry.firstCluster, wanted);
  return clusters_.DeletedChain(entry.firstCluster, wanted);
}

bool DirectoryWalk::ReadRuns(const ClusterRuns& runs,
                             std::vector<std::byte>& out) {
  return ReadClusterRuns(geometry_, source_, runs, kMaxDirectoryBytes, out);
}

uint64_t DirectoryWalk::AddEntrySets(std::span<const std::byte> directory,
                                     ResultNode* parent, bool descend) {
  uint64_t listed = 0;
  bool endSeen = false;
  size_t offset = 0;
  while (offset + kDirEntrySize <= directory.size()) {
    const uint8_t type = TypeAt(directory, offset);
    // The end mark does not stop the scan. The rest of the buffer is still read, and any set after
    // the mark must pass stricter checks.
    if (type == kEndOfDirectory) endSeen = true;
    // Comparing with the in-use bit set lets both live and deleted file entries through.
    if ((type | kInUseBit) != kFileEntryType) {
      offset += kDirEntrySize;
      continue;
    }
    const EntrySetResult decoded = DecodeEntrySet(directory.subspan(offset));
    if (decoded.kind != EntrySetResult::Kind::kParsed) {
      // A set that cannot be decoded moves the scan by one entry, so the next slot may start a
      // real set.
      offset += kDirEntrySize;
      continue;
    }
    // Past the end mark nothing was ever written by the file system: only
    // whole sets from an earlier format are taken from there.
    ResultNode* node = nullptr;
    if (!endSeen || decoded.set.checksumMatches) {
      node = AddSet(decoded.set, parent, !endSeen);
    }
    if (node != nullptr) {
      ++listed;
      if (node->isDirectory && descend) pending_.push_back(node);
    }
    // Skips the whole set, its stream and name entries included.
    offset += decoded.set.entryCount * kDirEntrySize;
  }
  return listed;
}

bool DirectoryWalk::IsPlausible(const EntrySet& set) const {
  const uint64_t clusterBytes = geometry_.clusterBytes();
  const uint64_t clusters = ClustersFor(set.dataLength, clusterBytes);
  // An empty file is accepted whatever its cluster or times.
  if (set.dataLength == 0) return true;
  if (!geometry_.IsValidCluster(set.firstCluster)) return false;
  if (clusters > geometry_.clusterCount) return false;
  if (set.isFolder() && set.dataLength > kMaxDirectoryBytes) return false;
  // A set with data but without the allocation-possible flag is refused.
  if ((set.streamFlags & kAllocationPossibleFlag) == 0) return false;
  // A modification time that converts to 0 is refused.
  return FileTimeOf(set.modified) != 0;
}

ExfatEntry* DirectoryWalk::NewEntry(const EntrySet& set) {
  auto* entry = results_.arena().New<ExfatEntry>();
  entry->isGenuine = 1;
  entry->creationTime = FileTimeOf(set.created);
  entry->modificationTime = FileTimeOf(set.modified);
  entry->accessTime = FileTimeOf(set.accessed);
  const ExfatTimestamp* times[] = {&set.created, &set.modified, &set.accessed};
  int16_t offsets[3] = {0, 0, 0};
  uint8_t valid = 0;
  // Bit i of utcOffsetValid marks offset i (0 created, 1 modified, 2 accessed) as recorded; an
  // unrecorded offset stays 0.
  for (int i = 0; i < 3; ++i) {
    if (const std::optional<int> minutes =
            UtcOffsetMinutes(times[i]->utcOffset)) {
      offsets[i] = static_cast<int16_t>(*minutes);
      valid |= static_cast<uint8_t>(1u << i);
    }
  }
  entry->creationUtcOffset = offsets[0];
  entry->modificationUtcOffset = offsets[1];
  entry->accessUtcOffset = offsets[2];
  entry->utcOffsetValid = valid;
  entry->attributes = set.attributes;
  entry->streamFlags = set.streamFlags;
  entry->dataLength = set.dataLength;
  entry->validDataLength = set.validDataLength;
  entry->firstCluster = set.firstCluster;
  entry->setChecksumMatches = set.checksumMatches ? 1 : 0;
  entry->name = results_.NewText(set.name);
  return entry;
}

ResultNode* DirectoryWalk::AddSet(const EntrySet& set, ResultNode* parent,
                                  bool trusted) {
  // A set whose checksum fails may be pieces of two sets, and one found by
  // a sweep may be anything: both must look like something a writer made.
  if ((!set.checksumMatches || !trusted) && !IsPlausible(set)) return nullptr;
  // A parent that is missing, unlisted or not a folder sends the item to the unknown folder, which
  // also marks it deleted.
  const bool parentKnown =
      parent != nullptr && parent->isListed && parent->isDirectory;
  ResultNode* home = parentKnown ? parent : unknownFolder_;
  // Deletion is inherited: anything placed under a deleted folder counts as deleted.
  const bool deleted = set.deleted || !parentKnown || home->isDeleted != 0;
  const uint64_t clusterBytes = geometry_.clusterBytes();

  if (set.isFolder()) {
    // A folder already in the tree is not added again: its data would be
    // walked twice, and a directory naming an ancestor without end.
    if (set.firstCluster != 0 && FolderAt(set.firstCluster) != nullptr) {
      return nullptr;
    }
    ExfatEntry* entry = NewEntry(set);
    // A folder's own data is no file content: its extents name where it
    // begins and count no clusters.
    Extent* start = results_.AppendExtent(entry->extents);
    start->startCluster = set.firstCluster;
    ResultNode* node = results_.NewNode();
    node->isDirectory = 1;
    node->isDeleted = deleted ? 1 : 0;
    node->isListed = 1;
    node->entry = entry;
    results_.Attach(node, home);
    reporter_.FolderFound();
    // Only heap clusters are registered, so FolderAt never matches a folder outside the heap.
    if (geometry_.IsValidCluster(set.firstCluster)) {
      folderByCluster_[set.firstCluster] = node;
    }
    return node;
  }

  const uint64_t wanted = ClustersFor(set.dataLength, clusterBytes);
  // A file longer than the whole heap is dropped.
  if (wanted > geometry_.clusterCount) return nullptr;
  ClusterRuns runs;
  // A file with no data gets no runs, so its extents total 0 clusters.
  if (wanted != 0) {
    if (set.noFatChain()) {
      runs = clusters_.ContiguousRun(set.firstCluster, wanted);
    } else if (!deleted) {
      runs = clusters_.FollowChain(set.firstCluster, wanted);
      // Only live chains report damage; ContiguousRun and DeletedChain results are never reported.
      NoteChainDamage(runs);
    } else {
      runs = clusters_.DeletedChain(set.firstCluster, wanted);
    }
  }
  ExfatEntry* entry = NewEntry(set);
  // A live file's clusters are its own; a deleted file's count as far as the
  // bitmap marks them free.
  StoreRuns(results_, runs,
            deleted ? clusters_.FreeClusters(runs) : runs.clusters,
            entry->extents);
  ResultNode* node = results_.NewNode();
  node->isDeleted = deleted ? 1 : 0;
  node->isListed = 1;
  node->entry = entry;
  results_.Attach(node, home);
  reporter_.FileFound(set.name);
  return node;
}

void DirectoryWalk::AdoptPlaceholder(ResultNode* placeholder,
                                     const EntrySet& set, ResultNode* parent) {
  // The plausibility test always applies here, even when the checksum matches; an implausible set
  // leaves the placeholder unchanged.
  if (!IsPlausible(set)) return;
  ExfatEntry* entry = NewEntry(set);
  Extent* start = results_.AppendExtent(entry->extents);
  start->startCluster = set.firstCluster;
  placeholder->entry = entry;
  // Like a folder in AddSet, the adopted entry's single extent names only its first cluster and
  // counts no clusters.
  results_.Move(placeholder, parent);
}

ResultNode* DirectoryWalk::FolderAt(uint64_t cluster) const {
  const auto found = folderByCluster_.find(cluster);
  return found == folderByCluster_.end() ? nullptr : found->second;
}

}  // namespace undel::exfat
