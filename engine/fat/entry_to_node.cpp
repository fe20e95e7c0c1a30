/*
 * Turns decoded directory entries into nodes of the result tree, with AddEntry for entries from
 * the trusted part of a directory and AddRecoveredEntry for leftovers. MakeRootAndUnknownFolder
 * must run first, since it sets rootNode_, unknownFolder_ and latestPlausibleDate_, which the
 * other methods use. Live folders follow their chain. Deleted folders keep only their first
 * cluster, and that cluster is handed back for walking when its dot entries still match. Files
 * follow their chain or, when deleted, get a guessed extent. All paths share folderByCluster in
 * the cluster tables to find a folder by its first cluster, and reuse spareEntry_ through
 * TakeFatEntry after an entry is dropped.
 */
#include "engine/fat/entry_to_node.h"

#include <array>
#include <cstring>
#include <ctime>
#include <span>
#include <string>
#include <utility>

#include "engine/entry_name.h"
#include "engine/fat/dos_date_time.h"
#include "engine/fat/short_name.h"

namespace undel::fat {
namespace {

// Adds a day to now for latestPlausibleDate_, so an entry dated today still passes the kStray date
// check.
constexpr time_t kSecondsPerDay = 24 * 60 * 60;

}  // namespace

// DecodeDirectoryEntry takes a fixed 32-byte span, so the stored raw entry is copied into an
// array. The cluster then combines the high and low words.
uint64_t FirstClusterOf(const FatEntry& entry) {
  std::array<std::byte, kDirEntrySize> raw{};
  std::memcpy(raw.data(), entry.dirEntry, kDirEntrySize);
  return DecodeDirectoryEntry(raw).firstCluster;
}

EntryToNode::EntryToNode(const FatGeometry& geometry, ClusterTables& tables,
                         ResultTreeStore& results, SectorSource& source,
                         PassReporter& reporter)
    : geometry_(geometry),
      tables_(tables),
      results_(results),
      source_(source),
      reporter_(reporter),
      chains_(geometry, tables, results) {}

void EntryToNode::MakeRootAndUnknownFolder(std::u16string_view rootName) {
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
  // The unknown folder is dated now. latestPlausibleDate_ is tomorrow's local date, which is the
  // bound IsPlausibleLeftover applies to stray entries.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const std::time_t tomorrow = now + kSecondsPerDay;
  std::tm localTomorrow{};
  ::localtime_r(&tomorrow, &localTomorrow);
  latestPlausibleDate_ = FatDateOf(localTomorrow);
  SetCreateAndWriteTimes(
      std::as_writable_bytes(std::span(unknownEntry->dirEntry))
          .first<kDirEntrySize>(),
      FatDateOf(local), FatTimeOf(local));
  // Cluster 1: the block just before the data area, which holds no folder.
  Extent* unknownRun = results_.AppendExtent(unknownEntry->extents);
  unknownRun->startCluster = 1;
  unknownRun->clusterCount = 1;
  unknownEntry->extents.totalClusters = 1;
  unknownFolder_ = results_.NewNode();
  unknownFolder_->isDirectory = 1;
  // Marked deleted, so anything attached below it also counts as deleted for the folders above it.
  unknownFolder_->isDeleted = 1;
  unknownFolder_->isListed = 1;
  unknownFolder_->entry = unknownEntry;
  results_.Attach(unknownFolder_, rootNode_);
}

// An empty TrustedNode (null node, no cluster) means the entry was dropped.
EntryToNode::TrustedNode EntryToNode::AddEntry(ResultNode* parent,
                                               const DirectoryEntry& entry,
                                               std::u16string_view longName) {
  const std::u16string shortName = ShortNameOf(entry.raw);
  // Long-name pieces with no short name, or blank entries, yield nothing to list.
  if (longName.empty() && shortName.empty()) return {};
  // This drops the "." and ".." entries too.
  if (!IsValidEntryName(longName) || !IsValidEntryName(shortName)) {
    return {};
  }
  // An entry inside a deleted folder is deleted whatever its first byte
  // says.
  const bool deleted = parent->isDeleted || entry.isDeleted();
  // The name checks come first, so a reserved-bit entry still counts as dropped the same way as a
  // bad name.
  if (entry.hasReservedBits()) return {};

  // From here on, each path that does not keep fatEntry must return it with DropFatEntry.
  FatEntry* fatEntry = TakeFatEntry();
  if (entry.isFolder() && !deleted) {
    chains_.FollowFolderChain(entry, fatEntry->extents, false);
    ReportChainEnd();
    const uint64_t first = fatEntry->extents.firstExtent->extent->startCluster;
    // A folder whose first cluster is a listed live folder already is in
    // the tree; adding it again would walk it again, and a directory that
    // names itself or an ancestor would be walked without end.
    const ResultNode* known = FolderAt(first);
    // Any second entry naming a listed live folder's cluster is dropped. A loop is reported only
    // when that folder is an ancestor of this entry, for example a subfolder whose entry points
    // back at its own parent.
    if (known != nullptr && known->isListed && !known->isDeleted &&
        known->isDirectory) {
      for (const ResultNode* up = parent; up != nullptr; up = up->parent) {
        if (up == known) {
          reporter_.LoopCut();
          break;
        }
      }
      DropFatEntry(fatEntry);
      return {};
    }
    ResultNode* node =
        NewItemNode(fatEntry, entry, longName, shortName, true, false);
    reporter_.FolderFound();
    results_.Attach(node, parent);
    // Registered by first cluster, so later entries and the deep pass find this folder by
    // FolderAt.
    RegisterFolder(first, node);
    return {node};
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
    TrustedNode added{node};
    // The deleted folder is walked only when its cluster still begins with dot entries naming
    // itself and its parent.
    if (unclaimed && BeginsDeletedFolder(firstCluster, parent)) {
      // Marked now, so that the guesses of deleted files made from here on
      // do not take this cluster for theirs.
      tables_.clusterSeen()[firstCluster] |= kFolderDataRead;
      added.deletedFolderCluster = firstCluster;
    }
    // A deleted folder's chain was freed: only its first cluster counts.
    const ExtentItem* first = fatEntry->extents.firstExtent;
    // Keeps just the start cluster, with zero clusters counted, whatever the chain walk above
    // collected.
    ReplaceWithEmptyRun(fatEntry->extents,
                        first != nullptr ? first->extent->startCluster : 0);
    return added;
  }

  bool usable = false;
  if (deleted) {
    // Deleted files get a guessed run from the cluster tables; live files follow their FAT chain.
    // When either fails, the entry is dropped.
    usable = chains_.GuessDeletedExtent(entry, fatEntry->extents);
  } else {
    usable = chains_.FollowFileChain(entry, fatEntry->extents);
    ReportChainEnd();
  }
  if (!usable) {
    DropFatEntry(fatEntry);
    return {};
  }
  ResultNode* node =
      NewItemNode(fatEntry, entry, longName, shortName, false, deleted);
  results_.Attach(node, parent);
  reporter_.FileFound(longName.empty() ? std::u16string_view(shortName)
                                       : longName);
  return {node};
}

// Reads only the first 64 bytes of the cluster.
bool EntryToNode::BeginsDeletedFolder(uint64_t cluster,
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
  // Example: for a folder at cluster 300 inside a folder at cluster 120, "." must name 300 and
  // ".." must name 120.
  if (self != cluster) return false;
  if (parent == rootNode_) {
    // Every system writes 0 for the root; some FAT32 writers its cluster.
    return above == 0 ||
           (geometry_.fatType == kFat32 && above == geometry_.rootCluster);
  }
  // The parent's first cluster comes from its stored raw entry.
  return above == FirstClusterOf(*static_cast<const FatEntry*>(parent->entry));
}

ResultNode* EntryToNode::AddRecoveredEntry(ResultNode* parent,
                                           const DirectoryEntry& entry,
                                           std::u16string_view longName,
                                           EntryEvidence evidence) {
  // The evidence decides how much checking is done: kFolderEntry checks only the attribute and
  // folder-cluster rules, kLeftover runs the full plausibility check, and kStray adds the date
  // bound.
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
  // home is null only before MakeRootAndUnknownFolder has run.
  ResultNode* home = parentKnown ? parent : unknownFolder_;
  if (home == nullptr) return nullptr;
  // An entry placed in the unknown folder is listed as deleted even when its first byte says live.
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

  // A real folder entry has size 0. Dot entries would duplicate the folder they sit in.
  if (entry.size != 0 || shortName == u"." || shortName == u"..") {
    return nullptr;
  }
  FatEntry* fatEntry = TakeFatEntry();
  chains_.FollowFolderChain(entry, fatEntry->extents, deleted);
  // A cluster that already belongs to a folder never gets a second node; this call returns null in
  // both cases. Only a placeholder (isGenuine 0) is upgraded, taking this entry's raw bytes and
  // names.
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
  // Every recovered folder, live or deleted, keeps only its start cluster.
  const ExtentItem* first = fatEntry->extents.firstExtent;
  ReplaceWithEmptyRun(fatEntry->extents,
                      first != nullptr ? first->extent->startCluster : 0);
  reporter_.FolderFound();
  return node;
}

// Copies the raw entry and both names into the store; the node is listed but not yet attached.
ResultNode* EntryToNode::NewItemNode(FatEntry* fatEntry,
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

// A reused entry is reset to defaults and marked genuine before it is handed out again.
FatEntry* EntryToNode::TakeFatEntry() {
  FatEntry* fatEntry = std::exchange(spareEntry_, nullptr);
  if (fatEntry == nullptr) return results_.NewFatEntry();
  *fatEntry = FatEntry{};
  fatEntry->isGenuine = 1;
  return fatEntry;
}

// Clusters beyond the tables, such as a corrupt high word, have no folder.
ResultNode* EntryToNode::FolderAt(uint64_t cluster) const {
  if (cluster >= tables_.entries()) return nullptr;
  return tables_.folderByCluster()[cluster];
}

// A later registration for the same cluster replaces the earlier one; out-of-range clusters are
// ignored.
void EntryToNode::RegisterFolder(uint64_t cluster, ResultNode* folder) {
  if (cluster < tables_.entries()) tables_.folderByCluster()[cluster] = folder;
}

// Clears the list and appends one run at `start`, with both cluster counts set to 0.
void EntryToNode::ReplaceWithEmptyRun(ExtentList& extents, uint64_t start) {
  ClearExtentList(extents);
  results_.AppendExtent(extents)->startCluster = start;
  extents.totalClusters = 0;
  extents.freeClusters = 0;
}

// Only broken chains and cut loops are reported; a normal end of chain is not.
void EntryToNode::ReportChainEnd() {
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

// Advances progress by the clusters the chain code marked since the last call, so each cluster
// counts once.
void EntryToNode::ReportVisitedClusters() {
  const uint64_t visited = chains_.TakeNewlyVisited();
  if (visited != 0) reporter_.AdvanceProgress(visited);
}

}  // namespace undel::fat
