#include "engine/fat/deep_scan.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "engine/fat/directory_entry.h"
#include "engine/fat/dos_date_time.h"
#include "interfaces/entry_fields.h"

namespace undel::fat {
namespace {

// Offsets in a placeholder's directory entry.
namespace at = ::undel::dir_entry;

constexpr std::u16string_view kPlaceholderPrefix = u"Dir";

std::u16string PlaceholderName(uint32_t cluster) {
  std::u16string name(kPlaceholderPrefix);
  for (const char digit : std::to_string(cluster)) {
    name.push_back(static_cast<char16_t>(digit));
  }
  return name;
}

// A deleted folder with an entry of its own; placeholders stand for
// clusters the pass has read already.
bool IsGenuineDeletedFolder(const ResultNode* node) {
  return node->isListed && node->isDirectory && node->isDeleted &&
         static_cast<const FatEntry*>(node->entry)->isGenuine != 0;
}

// The genuine deleted folders below `root`, in tree order; an explicit
// stack, as the nesting of a damaged volume's folders has no bound.
std::vector<ResultNode*> DeletedFoldersBelow(ResultNode* root) {
  std::vector<ResultNode*> found;
  std::vector<ResultNode*> stack;
  if (root != nullptr) stack.push_back(root);
  while (!stack.empty()) {
    ResultNode* node = stack.back();
    stack.pop_back();
    if (IsGenuineDeletedFolder(node)) found.push_back(node);
    for (ResultNode* child = node->lastChild; child != nullptr;
         child = child->prevSibling) {
      stack.push_back(child);
    }
  }
  return found;
}

// Queues the genuine deleted folders directly below `folder`.
void QueueDeletedSubfolders(const ResultNode* folder,
                            std::vector<ResultNode*>& pending) {
  for (ResultNode* child = folder->firstChild; child != nullptr;
       child = child->nextSibling) {
    if (IsGenuineDeletedFolder(child)) pending.push_back(child);
  }
}

}  // namespace

FolderStart IsFolderStart(std::span<const std::byte> cluster,
                          const FatGeometry& geometry) {
  FolderStart result;
  if (cluster.size() < kDirEntrySize) return result;
  result.index =
      DecodeDirectoryEntry(cluster.first<kDirEntrySize>()).firstCluster;
  if (!HasDotEntries(cluster)) return result;
  // Entry 0 names the folder itself, entry 1 its parent; both must lie on
  // the volume's scale (the parent of a folder in the root is cluster 0).
  const uint64_t parent =
      DecodeDirectoryEntry(
          cluster.subspan(kDirEntrySize).first<kDirEntrySize>())
          .firstCluster;
  result.parent = parent;
  result.starts = result.index < geometry.tableEntries() &&
                  parent < geometry.tableEntries();
  return result;
}

DeepScan::DeepScan(const FatGeometry& geometry, ClusterTables& tables,
                   ResultTreeStore& results, SectorSource& source,
                   PassReporter& reporter, EntryToNode& nodes)
    : geometry_(geometry),
      tables_(tables),
      results_(results),
      source_(source),
      reporter_(reporter),
      nodes_(nodes) {
  TakePlaceholderTime();
}

void DeepScan::TakePlaceholderTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  placeholderDate_ = FatDateOf(local);
  placeholderTime_ = FatTimeOf(local);
}

bool DeepScan::DeepScanFreeClusters() {
  TakePlaceholderTime();
  pendingName_.Clear();
  foldersRead_.clear();

  bool result = true;
  const auto fatTable = tables_.fatTable();
  const auto clusterSeen = tables_.clusterSeen();
  const uint64_t end =
      std::min<uint64_t>(geometry_.tableEntries(), tables_.entries());
  for (uint64_t i = 2; i < end; ++i) {
    if (reporter_.StopRequested()) return false;
    if (fatTable[i] != 0 || clusterSeen[i] != 0) continue;

    // A cluster that cannot be read fails the pass, stays unmarked and is
    // not decoded: the buffer holds nothing of it.
    if (!ReadCluster(i)) {
      result = false;
      continue;
    }
    clusterSeen[i] = kClusterVisited;
    reporter_.AdvanceProgress(1);
    const auto cluster = static_cast<uint32_t>(i);
    const FolderStart start = IsFolderStart(buffer_, geometry_);
    if (start.starts) {
      // A deleted folder whose entry turns up later is not read again, and
      // no deleted file's guess takes the cluster.
      foldersRead_.insert(i);
      clusterSeen[i] |= kFolderDataRead;
    }
    bool made = false;
    ResultNode* folder = ChooseFolder(cluster, start, made);
    if (!AddClusterEntries(folder, cluster, start.starts, made)) return false;

    // A cluster that neither began a folder nor yielded an entry leaves no
    // trace.
    ResultNode* own = nodes_.FolderAt(cluster);
    if (own != nullptr && made && !start.starts && own->childCount == 0 &&
        static_cast<const FatEntry*>(own->entry)->isGenuine == 0) {
      results_.RemoveNode(own);
      tables_.folderByCluster()[cluster] = nullptr;
    }
  }
  return ReadDeletedFolders() && result;
}

bool DeepScan::ReadCluster(uint64_t cluster) {
  const uint32_t clusterBytes = geometry_.clusterBytes();
  const std::optional<uint64_t> offset = geometry_.ClusterToByte(cluster);
  if (!offset || !source_.MayHold(*offset, clusterBytes)) return false;
  buffer_.assign(clusterBytes, std::byte{0});
  return source_.ReadAt(*offset, buffer_);
}

bool DeepScan::ReadDeletedFolders() {
  bool result = true;
  // Grows as deleted subfolders turn up; each cluster is read once, so a
  // folder that names itself or an ancestor is not read again.
  std::vector<ResultNode*> pending = DeletedFoldersBelow(nodes_.rootNode());
  for (size_t next = 0; next < pending.size(); ++next) {
    if (reporter_.StopRequested()) return false;
    ResultNode* folder = pending[next];
    const std::optional<uint64_t> cluster = UnreadFreeCluster(folder);
    if (!cluster) continue;
    foldersRead_.insert(*cluster);
    // The folder's own entry counted the cluster as progress already.
    if (!ReadCluster(*cluster)) {
      result = false;
      continue;
    }
    // Without the dot entries the cluster holds other data by now.
    if (!HasDotEntries(buffer_)) continue;
    tables_.clusterSeen()[*cluster] |= kFolderDataRead;
    pendingName_.Clear();  // a name never runs on from another cluster
    bool made = false;
    if (!AddClusterEntries(folder, static_cast<uint32_t>(*cluster), true,
                           made)) {
      return false;
    }
    QueueDeletedSubfolders(folder, pending);
  }
  return result;
}

std::optional<uint64_t> DeepScan::UnreadFreeCluster(
    const ResultNode* folder) const {
  const uint64_t cluster =
      FirstClusterOf(*static_cast<const FatEntry*>(folder->entry));
  if (!geometry_.IsValidCluster(cluster) || cluster >= tables_.entries()) {
    return std::nullopt;
  }
  if (tables_.fatTable()[cluster] != 0) return std::nullopt;
  if ((tables_.clusterSeen()[cluster] & kFolderDataRead) != 0 ||
      foldersRead_.contains(cluster)) {
    return std::nullopt;
  }
  return cluster;
}

ResultNode* DeepScan::ChooseFolder(uint32_t cluster, const FolderStart& start,
                                   bool& made) {
  auto folderByCluster = tables_.folderByCluster();
  if (geometry_.IsValidCluster(start.index)) {
    // Later clusters of a folder carry no dot entries; their first entry's
    // cluster may still name a folder the tree holds.
    if (ResultNode* named = folderByCluster[start.index]; named != nullptr) {
      if (!IsListedFolder(named)) return nodes_.unknownFolder();
      if (folderByCluster[cluster] == nullptr) {
        folderByCluster[cluster] = named;
      }
      return named;
    }
    if (ResultNode* own = folderByCluster[cluster]; own != nullptr) return own;
    if (!start.starts) return nullptr;  // made when an entry needs it
    ResultNode* placeholder = MakePlaceholderFolder(cluster);
    folderByCluster[cluster] = placeholder;
    made = true;
    HangUnderParent(placeholder, start.parent);
    folderByCluster[start.index] = placeholder;
    return placeholder;
  }
  if (ResultNode* own = folderByCluster[cluster]; own != nullptr) {
    return IsListedFolder(own) ? own : nodes_.unknownFolder();
  }
  if (!start.starts) return nullptr;  // made when an entry needs it
  ResultNode* placeholder = MakePlaceholderFolder(cluster);
  folderByCluster[cluster] = placeholder;
  made = true;
  HangUnderParent(placeholder, start.parent);
  return placeholder;
}

void DeepScan::HangUnderParent(ResultNode* folder, uint64_t parent) {
  // The ".." of a folder in the root names cluster 0, which is no folder.
  if (parent < 2) return;
  ResultNode* above = nodes_.FolderAt(parent);
  if (IsListedFolder(above)) results_.Move(folder, above);
}

bool DeepScan::AddClusterEntries(ResultNode* folder, uint32_t cluster,
                                 bool beginsFolder, bool& made) {
  const size_t entryCount = buffer_.size() / kDirEntrySize;
  const std::span<const std::byte> bytes(buffer_);
  EntryEvidence evidence =
      beginsFolder ? EntryEvidence::kFolderEntry : EntryEvidence::kStray;
  for (size_t index = 0; index < entryCount; ++index) {
    if (reporter_.StopRequested()) return false;
    const auto raw =
        bytes.subspan(index * kDirEntrySize).first<kDirEntrySize>();
    if (IsEndMarker(raw)) {
      // What follows the end of a folder's entries is a leftover.
      if (evidence == EntryEvidence::kFolderEntry) {
        evidence = EntryEvidence::kLeftover;
      }
      continue;
    }
    const DirectoryEntry entry = DecodeDirectoryEntry(raw);
    if (entry.isVolumeLabel()) continue;
    if (entry.isLongNamePiece()) {
      pendingName_.TakePiece(raw);
      pendingName_.KeepNewestPieces(kLongestNamePieces);
      continue;
    }
    const std::u16string longName = pendingName_.Name();
    pendingName_.Clear();
    if (folder == nullptr) {
      // The placeholder of a cluster that does not begin a folder is made
      // only for an entry that can pass the strict check: most free
      // clusters hold file data, and a placeholder made and removed again
      // for each of them would keep its records until the next clear.
      if (!IsPlausibleLeftover(entry, geometry_,
                               nodes_.latestPlausibleDate())) {
        continue;
      }
      folder = MakePlaceholderFolder(cluster);
      tables_.folderByCluster()[cluster] = folder;
      made = true;
    }
    nodes_.AddRecoveredEntry(folder, entry, longName, evidence);
    // A folder entry's chain walk marks its first cluster, so the pass does
    // not read it later; those clusters count as progress too.
    nodes_.ReportVisitedClusters();
  }
  return true;
}

ResultNode* DeepScan::MakePlaceholderFolder(uint32_t cluster) {
  FatEntry* fatEntry = results_.NewFatEntry();
  fatEntry->isGenuine = 0;
  fatEntry->longName = results_.NewText(PlaceholderName(cluster));
  fatEntry->shortName = results_.NewText(u"");
  uint8_t* dirEntry = fatEntry->dirEntry;
  std::fill_n(dirEntry, kDirEntrySize, uint8_t{0});
  std::fill_n(dirEntry + at::kNameOffset, at::kNameLength, uint8_t{' '});
  dirEntry[at::kAttributesOffset] = kAttrFolder;
  const auto raw = std::as_writable_bytes(std::span(fatEntry->dirEntry))
                       .first<kDirEntrySize>();
  SetCreateAndWriteTimes(raw, placeholderDate_, placeholderTime_);
  SetFirstCluster(raw, cluster);
  Extent* run = results_.AppendExtent(fatEntry->extents);
  run->startCluster = cluster;
  run->clusterCount = 0;
  fatEntry->extents.totalClusters = 0;
  fatEntry->extents.freeClusters = 0;

  ResultNode* node = results_.NewNode();
  node->isDirectory = 1;
  node->isDeleted = 1;
  node->isListed = 1;
  node->entry = fatEntry;
  results_.Attach(node, nodes_.unknownFolder());
  return node;
}

}  // namespace undel::fat
