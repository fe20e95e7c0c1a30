#include "engine/fat/directory_walk.h"

#include <algorithm>
#include <string>

namespace undel::fat {
namespace {

// The FAT32 root directory is read in pieces of this many bytes.
constexpr uint64_t kRootPieceBytes = 64 * 1024;

// Deleted folders nested deeper than this are not walked: no system makes a
// path that long (Windows stops at 32,767 characters, two for each level at
// the least), so deeper nesting is a damaged or hostile volume.
constexpr size_t kDeepestDeletedFolder = 16384;

std::span<const std::byte, kDirEntrySize> EntryAt(
    std::span<const std::byte> stretch, size_t index) {
  return stretch.subspan(index * kDirEntrySize).first<kDirEntrySize>();
}

}  // namespace

DirectoryWalk::DirectoryWalk(const FatGeometry& geometry, ClusterTables& tables,
                             ResultTreeStore& results, SectorSource& source,
                             PassReporter& reporter)
    : geometry_(geometry),
      tables_(tables),
      results_(results),
      source_(source),
      reporter_(reporter),
      nodes_(geometry, tables, results, source, reporter) {}

// ---- Root directory -----------------------------------------------------

bool DirectoryWalk::WalkRootDirectory(std::u16string_view rootName) {
  reporter_.StartProgress(geometry_.tableEntries());

  nodes_.MakeRootAndUnknownFolder(rootName);

  // The two reserved FAT entries name no clusters.
  tables_.clusterSeen()[0] = kClusterVisited;
  tables_.clusterSeen()[1] = kClusterVisited;
  deletedFoldersToWalk_.clear();

  return geometry_.fatType == kFat32 ? WalkFat32Root() : WalkFixedRoot();
}

bool DirectoryWalk::WalkFixedRoot() {
  auto* rootEntry = static_cast<FatEntry*>(nodes_.rootNode()->entry);
  Extent* run = results_.AppendExtent(rootEntry->extents);
  run->startCluster = 0;
  run->clusterCount = 1;
  rootEntry->extents.totalClusters = 1;
  rootEntry->extents.freeClusters = 0;

  const uint64_t bytes = uint64_t{geometry_.rootEntryCount} * kDirEntrySize;
  const uint64_t offset =
      uint64_t{geometry_.rootDirSector} * geometry_.bytesPerSector;
  if (!source_.MayHold(offset, bytes)) return false;
  buffer_.resize(static_cast<size_t>(bytes));
  if (!source_.ReadAt(offset, buffer_)) return false;
  WalkState state;
  return RunEntryLoop(buffer_, 0, nodes_.rootNode(), state, false).end !=
         LoopEnd::kStopped;
}

bool DirectoryWalk::WalkFat32Root() {
  // The root directory is the chain from the boot sector's root cluster
  // (cluster 2 when that field names no cluster of the volume).
  auto* rootEntry = static_cast<FatEntry*>(nodes_.rootNode()->entry);
  auto rawRoot = std::as_writable_bytes(std::span(rootEntry->dirEntry));
  SetFirstCluster(rawRoot.first<kDirEntrySize>(), geometry_.rootCluster);
  nodes_.chains().FollowFolderChain(
      DecodeDirectoryEntry(std::as_bytes(rawRoot).first<kDirEntrySize>()),
      rootEntry->extents, false);
  nodes_.ReportChainEnd();
  nodes_.ReportVisitedClusters();
  // The root's clusters count once more.
  reporter_.AdvanceProgress(rootEntry->extents.totalClusters);

  WalkState state;
  for (const ExtentItem* item = rootEntry->extents.firstExtent; item != nullptr;
       item = item->next) {
    const Extent run = *item->extent;
    if (run.clusterCount == 0) continue;
    const std::optional<uint64_t> start =
        geometry_.ClusterToByte(run.startCluster);
    if (!start) return false;
    const uint64_t bytes = run.clusterCount * geometry_.clusterBytes();
    for (uint64_t done = 0; done < bytes; done += kRootPieceBytes) {
      if (reporter_.StopRequested()) return false;
      const uint64_t length = std::min(kRootPieceBytes, bytes - done);
      if (!source_.MayHold(*start + done, length)) return false;
      buffer_.resize(static_cast<size_t>(length));
      if (!source_.ReadAt(*start + done, buffer_)) return false;
      state.endSeen = false;  // each piece is a stretch of its own
      if (RunEntryLoop(buffer_, 0, nodes_.rootNode(), state, false).end ==
          LoopEnd::kStopped) {
        return false;
      }
    }
  }
  return true;
}

bool DirectoryWalk::WalkRootFolders() {
  for (ResultNode* child = nodes_.rootNode() != nullptr
                               ? nodes_.rootNode()->firstChild
                               : nullptr;
       child != nullptr; child = child->nextSibling) {
    if (reporter_.StopRequested()) return false;
    if (child->isListed && child->isDirectory) WalkFolder(child);
  }
  // A stop that ended the last folder's walk ends the pass as stopped too.
  return !reporter_.StopRequested();
}

// ---- Folders --------------------------------------------------------------

bool DirectoryWalk::WalkFolder(ResultNode* folder) {
  // An explicit stack instead of recursion: the nesting of folders on a
  // damaged volume is not bounded by anything but its size. The cluster
  // buffer is shared; a folder re-reads its cluster when it goes on after a
  // subfolder.
  std::vector<FolderFrame> stack;
  if (!PushFolder(stack, folder)) return false;
  bool outcome = true;
  const auto finishFrame = [&](bool result) {
    if (stack.size() == 1) outcome = result;
    stack.pop_back();
  };
  while (!stack.empty()) {
    FolderFrame& frame = stack.back();
    if (!frame.atCluster && !AdvanceToNextCluster(frame)) {
      finishFrame(true);
      continue;
    }
    if (!frame.loaded) {
      if (reporter_.StopRequested()) return false;
      if (!ReadFrameCluster(frame)) {
        finishFrame(false);
        continue;
      }
      if (!frame.firstRead) {
        // Nothing of a folder is added unless its first cluster begins
        // with the "." and ".." entries.
        if (!HasDotEntries(buffer_)) {
          finishFrame(false);
          continue;
        }
        frame.firstRead = true;
        frame.nextEntry = 2;
      }
      frame.loaded = true;
    }
    const LoopResult result =
        RunEntryLoop(buffer_, frame.nextEntry, frame.folder, frame.state, true);
    if (result.end == LoopEnd::kStopped) return false;
    if (result.end == LoopEnd::kDescend) {
      frame.nextEntry = result.nextEntry;
      frame.loaded = false;
      PushFolder(stack, result.folder);  // `frame` is gone now
      continue;
    }
    frame.atCluster = false;
  }
  return outcome;
}

bool DirectoryWalk::PushFolder(std::vector<FolderFrame>& stack,
                               ResultNode* folder) {
  uint64_t deletedCluster = 0;
  if (const auto it = deletedFoldersToWalk_.find(folder);
      it != deletedFoldersToWalk_.end()) {
    deletedCluster = it->second;
    deletedFoldersToWalk_.erase(it);  // walked once
    if (stack.size() >= kDeepestDeletedFolder) return false;
  }
  FolderFrame& frame = stack.emplace_back();
  frame.folder = folder;
  frame.deletedCluster = deletedCluster;
  return true;
}

bool DirectoryWalk::AdvanceToNextCluster(FolderFrame& frame) {
  if (frame.deletedCluster != 0) {
    // A deleted folder: its first cluster and no more.
    if (frame.started) return false;
    frame.started = true;
    frame.nextEntry = 0;
    frame.atCluster = true;
    frame.loaded = false;
    return true;
  }
  if (!frame.started) {
    frame.started = true;
    frame.extent =
        static_cast<const FatEntry*>(frame.folder->entry)->extents.firstExtent;
    frame.clusterIndex = 0;
  } else {
    ++frame.clusterIndex;
  }
  while (frame.extent != nullptr &&
         frame.clusterIndex >= frame.extent->extent->clusterCount) {
    frame.extent = frame.extent->next;
    frame.clusterIndex = 0;
    frame.state.endSeen = false;  // each extent is a stretch of its own
  }
  if (frame.extent == nullptr) return false;
  frame.nextEntry = 0;
  frame.atCluster = true;
  frame.loaded = false;
  return true;
}

bool DirectoryWalk::ReadFrameCluster(const FolderFrame& frame) {
  const uint64_t cluster =
      frame.deletedCluster != 0
          ? frame.deletedCluster
          : frame.extent->extent->startCluster + frame.clusterIndex;
  const std::optional<uint64_t> offset = geometry_.ClusterToByte(cluster);
  const uint32_t bytes = geometry_.clusterBytes();
  if (!offset || !source_.MayHold(*offset, bytes)) return false;
  buffer_.assign(bytes, std::byte{0});
  return source_.ReadAt(*offset, buffer_);
}

// ---- The entry loop -------------------------------------------------------

DirectoryWalk::LoopResult DirectoryWalk::RunEntryLoop(
    std::span<const std::byte> stretch, size_t firstEntry, ResultNode* parent,
    WalkState& state, bool descend) {
  const size_t entryCount = stretch.size() / kDirEntrySize;
  for (size_t index = firstEntry; index < entryCount; ++index) {
    if (reporter_.StopRequested()) return {LoopEnd::kStopped, index, nullptr};
    reporter_.EntriesRead(1);
    const auto bytes = EntryAt(stretch, index);
    // An empty entry ends the trusted part of the stretch; the entries after
    // it are still looked at, as leftovers.
    if (IsEndMarker(bytes)) {
      state.endSeen = true;
      continue;
    }
    const DirectoryEntry entry = DecodeDirectoryEntry(bytes);
    if (entry.isVolumeLabel()) continue;  // the pending long name stays
    if (entry.isLongNamePiece()) {
      state.pendingName.TakePiece(bytes);
      continue;
    }
    const std::u16string longName = state.pendingName.Name();
    state.pendingName.Clear();
    const bool trusted = !state.endSeen;
    ResultNode* node = nullptr;
    if (trusted) {
      const EntryToNode::TrustedNode added =
          nodes_.AddEntry(parent, entry, longName);
      node = added.node;
      if (added.deletedFolderCluster != 0) {
        deletedFoldersToWalk_.emplace(node, added.deletedFolderCluster);
      }
    } else {
      node = nodes_.AddRecoveredEntry(parent, entry, longName);
    }
    nodes_.ReportVisitedClusters();
    if (descend && trusted && node != nullptr && node->isListed &&
        node->isDirectory &&
        (!node->isDeleted || deletedFoldersToWalk_.contains(node))) {
      return {LoopEnd::kDescend, index + 1, node};
    }
  }
  return {LoopEnd::kDone, entryCount, nullptr};
}

}  // namespace undel::fat
