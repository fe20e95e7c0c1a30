#include "engine/fat/directory_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "engine/entry_name.h"
#include "engine/fat/dos_date_time.h"
#include "engine/fat/short_name.h"

namespace undel::fat {
namespace {

// The FAT32 root directory is read in pieces of this many bytes.
constexpr uint64_t kRootPieceBytes = 64 * 1024;

// Deleted folders nested deeper than this are not walked: no system makes a
// path that long (Windows stops at 32,767 characters, two for each level at
// the least), so deeper nesting is a damaged or hostile volume.
constexpr size_t kDeepestDeletedFolder = 16384;

constexpr time_t kSecondsPerDay = 24 * 60 * 60;

// Offsets in the unknown folder's directory entry.
constexpr size_t kCreateTimeOffset = 0x0E;
constexpr size_t kCreateDateOffset = 0x10;
constexpr size_t kWriteTimeOffset = 0x16;
constexpr size_t kWriteDateOffset = 0x18;

void PutU16(uint8_t* bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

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
      chains_(geometry, tables, results) {}

// ---- Root directory -----------------------------------------------------

bool DirectoryWalk::WalkRootDirectory(std::u16string_view rootName) {
  reporter_.StartProgress(geometry_.tableEntries());

  FatEntry* rootEntry = results_.NewFatEntry();
  rootEntry->longName = results_.NewText(rootName);
  rootEntry->shortName = results_.NewText(rootName);
  rootNode_ = results_.NewNode();
  rootNode_->isDirectory = 1;
  rootNode_->isListed = 1;
  rootNode_->entry = rootEntry;

  FatEntry* unknownEntry = results_.NewFatEntry();
  unknownEntry->longName = results_.NewText(kUnknownFolderName);
  unknownEntry->shortName = results_.NewText(kUnknownFolderName);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const std::time_t tomorrow = now + kSecondsPerDay;
  std::tm localTomorrow{};
  ::localtime_r(&tomorrow, &localTomorrow);
  latestPlausibleDate_ = FatDateOf(localTomorrow);
  PutU16(unknownEntry->dirEntry, kCreateTimeOffset, FatTimeOf(local));
  PutU16(unknownEntry->dirEntry, kCreateDateOffset, FatDateOf(local));
  PutU16(unknownEntry->dirEntry, kWriteTimeOffset, FatTimeOf(local));
  PutU16(unknownEntry->dirEntry, kWriteDateOffset, FatDateOf(local));
  // Cluster 1: the block just before the data area, which holds no folder.
  Extent* unknownRun = results_.AppendExtent(unknownEntry->extents);
  unknownRun->startCluster = 1;
  unknownRun->clusterCount = 1;
  unknownEntry->extents.totalClusters = 1;
  unknownFolder_ = results_.NewNode();
  unknownFolder_->isDirectory = 1;
  unknownFolder_->isDeleted = 1;
  unknownFolder_->isListed = 1;
  unknownFolder_->entry = unknownEntry;
  results_.Attach(unknownFolder_, rootNode_);

  // The two reserved FAT entries name no clusters.
  tables_.clusterSeen()[0] = kClusterVisited;
  tables_.clusterSeen()[1] = kClusterVisited;
  deletedFoldersToWalk_.clear();

  return geometry_.fatType == kFat32 ? WalkFat32Root() : WalkFixedRoot();
}

bool DirectoryWalk::WalkFixedRoot() {
  auto* rootEntry = static_cast<FatEntry*>(rootNode_->entry);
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
  return RunEntryLoop(buffer_, 0, rootNode_, state, false).end !=
         LoopEnd::kStopped;
}

bool DirectoryWalk::WalkFat32Root() {
  // The root directory is the chain from the boot sector's root cluster
  // (cluster 2 when that field names no cluster of the volume).
  auto* rootEntry = static_cast<FatEntry*>(rootNode_->entry);
  auto rawRoot = std::as_writable_bytes(std::span(rootEntry->dirEntry));
  SetFirstCluster(rawRoot.first<kDirEntrySize>(), geometry_.rootCluster);
  chains_.FollowFolderChain(
      DecodeDirectoryEntry(std::as_bytes(rawRoot).first<kDirEntrySize>()),
      rootEntry->extents, false);
  ReportChainEnd();
  ReportVisitedClusters();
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
      if (RunEntryLoop(buffer_, 0, rootNode_, state, false).end ==
          LoopEnd::kStopped) {
        return false;
      }
    }
  }
  return true;
}

bool DirectoryWalk::WalkRootFolders() {
  for (ResultNode* child = rootNode_ != nullptr ? rootNode_->firstChild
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
    ResultNode* node = trusted ? AddEntry(parent, entry, longName)
                               : AddRecoveredEntry(parent, entry, longName);
    ReportVisitedClusters();
    if (descend && trusted && node != nullptr && node->isListed &&
        node->isDirectory &&
        (!node->isDeleted || deletedFoldersToWalk_.contains(node))) {
      return {LoopEnd::kDescend, index + 1, node};
    }
  }
  return {LoopEnd::kDone, entryCount, nullptr};
}

// ---- Adding entries -------------------------------------------------------

ResultNode* DirectoryWalk::AddEntry(ResultNode* parent,
                                    const DirectoryEntry& entry,
                                    std::u16string_view longName) {
  const std::u16string shortName = ShortNameOf(entry.raw);
  if (longName.empty() && shortName.empty()) return nullptr;
  // This drops the "." and ".." entries too.
  if (!IsValidEntryName(longName) || !IsValidEntryName(shortName)) {
    return nullptr;
  }
  // An entry inside a deleted folder is deleted whatever its first byte
  // says.
  const bool deleted = parent->isDeleted || entry.isDeleted();
  if (entry.hasReservedBits()) return nullptr;

  FatEntry* fatEntry = TakeFatEntry();
  if (entry.isFolder() && !deleted) {
    chains_.FollowFolderChain(entry, fatEntry->extents, false);
    ReportChainEnd();
    const uint64_t first = fatEntry->extents.firstExtent->extent->startCluster;
    // A folder whose first cluster is a listed live folder already is in
    // the tree; adding it again would walk it again, and a directory that
    // names itself or an ancestor would be walked without end.
    const ResultNode* known = FolderAt(first);
    if (known != nullptr && known->isListed && !known->isDeleted &&
        known->isDirectory) {
      for (const ResultNode* up = parent; up != nullptr; up = up->parent) {
        if (up == known) {
          reporter_.LoopCut();
          break;
        }
      }
      DropFatEntry(fatEntry);
      return nullptr;
    }
    ResultNode* node =
        NewItemNode(fatEntry, entry, longName, shortName, true, false);
    reporter_.FolderFound();
    results_.Attach(node, parent);
    RegisterFolder(first, node);
    return node;
  }
  if (entry.isFolder()) {
    const uint64_t firstCluster = entry.firstCluster;
    // Decided before the chain walk below marks the cluster visited.
    const bool unclaimed = geometry_.IsValidCluster(firstCluster) &&
                           firstCluster < tables_.entries() &&
                           tables_.clusterSeen()[firstCluster] == 0 &&
                           tables_.fatTable()[firstCluster] == 0;
    chains_.FollowFolderChain(entry, fatEntry->extents, true);
    ResultNode* node =
        NewItemNode(fatEntry, entry, longName, shortName, true, true);
    results_.Attach(node, parent);
    if (geometry_.IsValidCluster(firstCluster))
      RegisterFolder(firstCluster, node);
    if (unclaimed && BeginsDeletedFolder(firstCluster, parent)) {
      // Marked now, so that the guesses of deleted files made from here on
      // do not take this cluster for theirs.
      tables_.clusterSeen()[firstCluster] |= kFolderDataRead;
      deletedFoldersToWalk_.emplace(node, firstCluster);
    }
    // A deleted folder's chain was freed: only its first cluster counts.
    const ExtentItem* first = fatEntry->extents.firstExtent;
    ReplaceWithEmptyRun(fatEntry->extents,
                        first != nullptr ? first->extent->startCluster : 0);
    return node;
  }

  bool usable = false;
  if (deleted) {
    usable = chains_.GuessDeletedExtent(entry, fatEntry->extents);
  } else {
    usable = chains_.FollowFileChain(entry, fatEntry->extents);
    ReportChainEnd();
  }
  if (!usable) {
    DropFatEntry(fatEntry);
    return nullptr;
  }
  ResultNode* node =
      NewItemNode(fatEntry, entry, longName, shortName, false, deleted);
  results_.Attach(node, parent);
  reporter_.FileFound(longName.empty() ? std::u16string_view(shortName)
                                       : longName);
  return node;
}

bool DirectoryWalk::BeginsDeletedFolder(uint64_t cluster,
                                        const ResultNode* parent) {
  // The two dot entries are all it takes; the walk reads the whole cluster
  // when it comes to the folder.
  const std::optional<uint64_t> offset = geometry_.ClusterToByte(cluster);
  std::array<std::byte, 2 * kDirEntrySize> dots{};
  if (!offset || !source_.MayHold(*offset, dots.size())) return false;
  if (!source_.ReadAt(*offset, dots) || !HasDotEntries(dots)) return false;
  const std::span<const std::byte> probe(dots);
  const uint64_t self =
      DecodeDirectoryEntry(probe.first<kDirEntrySize>()).firstCluster;
  const uint64_t above =
      DecodeDirectoryEntry(probe.subspan(kDirEntrySize).first<kDirEntrySize>())
          .firstCluster;
  if (self != cluster) return false;
  if (parent == rootNode_) {
    // Every system writes 0 for the root; some FAT32 writers its cluster.
    return above == 0 ||
           (geometry_.fatType == kFat32 && above == geometry_.rootCluster);
  }
  std::array<std::byte, kDirEntrySize> raw{};
  std::memcpy(raw.data(), static_cast<const FatEntry*>(parent->entry)->dirEntry,
              kDirEntrySize);
  return above == DecodeDirectoryEntry(raw).firstCluster;
}

ResultNode* DirectoryWalk::AddRecoveredEntry(ResultNode* parent,
                                             const DirectoryEntry& entry,
                                             std::u16string_view longName,
                                             EntryEvidence evidence) {
  switch (evidence) {
    case EntryEvidence::kFolderEntry:
      // A folder always has a first cluster; a file's is checked with its
      // extents.
      if (entry.hasReservedBits()) return nullptr;
      if (entry.isFolder() && !geometry_.IsValidCluster(entry.firstCluster)) {
        return nullptr;
      }
      break;
    case EntryEvidence::kLeftover:
      if (!IsPlausibleLeftover(entry, geometry_)) return nullptr;
      break;
    case EntryEvidence::kStray:
      if (!IsPlausibleLeftover(entry, geometry_, latestPlausibleDate_)) {
        return nullptr;
      }
      break;
  }
  const std::u16string shortName = ShortNameOf(entry.raw);
  if (longName.empty() && shortName.empty()) return nullptr;
  if (!IsValidEntryName(longName) || !IsValidEntryName(shortName)) {
    return nullptr;
  }
  const bool deleted =
      (parent != nullptr && parent->isDeleted) || entry.isDeleted();
  // Without a known folder the entry goes to the unknown folder, and counts
  // as deleted. The flag is set before the node is attached so that the
  // folders above it learn that they hold a deleted item.
  const bool parentKnown =
      parent != nullptr && parent->isListed && parent->isDirectory;
  ResultNode* home = parentKnown ? parent : unknownFolder_;
  if (home == nullptr) return nullptr;
  const bool listedAsDeleted = deleted || !parentKnown;

  if (!entry.isFolder()) {
    FatEntry* fatEntry = TakeFatEntry();
    const bool usable =
        deleted ? chains_.GuessDeletedExtent(entry, fatEntry->extents)
                : chains_.FollowFileChain(entry, fatEntry->extents);
    if (!usable) {
      DropFatEntry(fatEntry);
      return nullptr;
    }
    ResultNode* node = NewItemNode(fatEntry, entry, longName, shortName, false,
                                   listedAsDeleted);
    results_.Attach(node, home);
    reporter_.FileFound(longName.empty() ? std::u16string_view(shortName)
                                         : longName);
    return node;
  }

  if (entry.size != 0 || shortName == u"." || shortName == u"..") {
    return nullptr;
  }
  FatEntry* fatEntry = TakeFatEntry();
  chains_.FollowFolderChain(entry, fatEntry->extents, deleted);
  if (ResultNode* known = FolderAt(entry.firstCluster); known != nullptr) {
    // A placeholder folder of the deep pass takes the name and times of the
    // folder's own entry; a genuine folder stays as it is.
    auto* knownEntry = static_cast<FatEntry*>(known->entry);
    if (knownEntry->isGenuine == 0) {
      knownEntry->isGenuine = 1;
      std::memcpy(knownEntry->dirEntry, entry.raw.data(), kDirEntrySize);
      knownEntry->longName = results_.NewText(longName);
      knownEntry->shortName = results_.NewText(shortName);
    }
    DropFatEntry(fatEntry);
    return nullptr;
  }
  ResultNode* node =
      NewItemNode(fatEntry, entry, longName, shortName, true, listedAsDeleted);
  results_.Attach(node, home);
  RegisterFolder(entry.firstCluster, node);
  const ExtentItem* first = fatEntry->extents.firstExtent;
  ReplaceWithEmptyRun(fatEntry->extents,
                      first != nullptr ? first->extent->startCluster : 0);
  reporter_.FolderFound();
  return node;
}

ResultNode* DirectoryWalk::NewItemNode(FatEntry* fatEntry,
                                       const DirectoryEntry& entry,
                                       std::u16string_view longName,
                                       std::u16string_view shortName,
                                       bool isDirectory, bool isDeleted) {
  std::memcpy(fatEntry->dirEntry, entry.raw.data(), kDirEntrySize);
  fatEntry->longName = results_.NewText(longName);
  fatEntry->shortName = results_.NewText(shortName);
  ResultNode* node = results_.NewNode();
  node->isDirectory = isDirectory ? 1 : 0;
  node->isDeleted = isDeleted ? 1 : 0;
  node->isListed = 1;
  node->entry = fatEntry;
  return node;
}

FatEntry* DirectoryWalk::TakeFatEntry() {
  FatEntry* fatEntry = std::exchange(spareEntry_, nullptr);
  if (fatEntry == nullptr) return results_.NewFatEntry();
  *fatEntry = FatEntry{};
  fatEntry->isGenuine = 1;
  return fatEntry;
}

ResultNode* DirectoryWalk::FolderAt(uint64_t cluster) const {
  if (cluster >= tables_.entries()) return nullptr;
  return tables_.folderByCluster()[cluster];
}

void DirectoryWalk::RegisterFolder(uint64_t cluster, ResultNode* folder) {
  if (cluster < tables_.entries()) tables_.folderByCluster()[cluster] = folder;
}

void DirectoryWalk::ReplaceWithEmptyRun(ExtentList& extents, uint64_t start) {
  ClearExtentList(extents);
  results_.AppendExtent(extents)->startCluster = start;
  extents.totalClusters = 0;
  extents.freeClusters = 0;
}

void DirectoryWalk::ReportChainEnd() {
  switch (chains_.lastChainEnd()) {
    case ClusterChains::ChainEnd::kBroken:
      reporter_.ChainBroken();
      break;
    case ClusterChains::ChainEnd::kLoop:
      reporter_.LoopCut();
      break;
    case ClusterChains::ChainEnd::kEndOfChain:
      break;
  }
}

void DirectoryWalk::ReportVisitedClusters() {
  const uint64_t visited = chains_.TakeNewlyVisited();
  if (visited != 0) reporter_.AdvanceProgress(visited);
}

}  // namespace undel::fat
