/*
 * Picks the boot region a scan goes by, trying the main one at sector 0 and then the backup at
 * sector 12 under each possible sector size. ExfatScan then loads the allocation bitmap, walks the
 * tree through a DirectoryWalk and, for a Full Scan, sweeps free clusters for entry sets with
 * matching checksums. The sweep reads the bitmap and the walk's folder map, so LoadBitmap and
 * WalkTree must both come before SweepFreeClusters. Each cluster that holds whole sets becomes a
 * placeholder folder under the unknown folder. A found folder set that names a placeholder's
 * cluster then moves that placeholder into place.
 */
#include "engine/exfat/exfat_scan.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace undel::exfat {
namespace {

// The sweep reads the heap in pieces of up to 1 MiB.
constexpr uint64_t kSweepBytes = uint64_t{1} << 20;

// The boot region at `firstSector`: its 12 sectors when they can be read.
std::optional<std::vector<std::byte>> ReadRegion(fat::SectorSource& source,
                                                 uint64_t bytesPerSector,
                                                 uint64_t firstSector) {
  const uint64_t offset = firstSector * bytesPerSector;
  const uint64_t bytes = kBootRegionSectors * bytesPerSector;
  // A region the source cannot hold or cannot read gives nullopt, so the caller records the
  // checksum as not matching.
  if (!source.MayHold(offset, bytes)) return std::nullopt;
  std::vector<std::byte> region(static_cast<size_t>(bytes));
  if (!source.ReadAt(offset, region)) return std::nullopt;
  return region;
}

// The region at `firstSector` when its boot sector is a valid exFAT one.
std::optional<BootRegionChoice> TryRegion(fat::SectorSource& source,
                                          uint64_t firstSector,
                                          std::string& refusal) {
  std::vector<std::byte> bootSector(kBootSectorSize);
  // The sector size is not known before the boot sector is read; the backup
  // region begins 12 sectors in, so each possible size is tried.
  for (uint32_t shift = 9; shift <= 12; ++shift) {
    const uint64_t sectorBytes = uint64_t{1} << shift;
    // At sector 0 every sector size gives offset 0, so the other sizes would only read the same
    // bytes again.
    if (firstSector == 0 && shift != 9) break;
    // For the backup, 512-byte sectors give offset 12 * 512 = 6144 and 4096-byte sectors give
    // 49152.
    const uint64_t offset = firstSector * sectorBytes;
    if (!source.MayHold(offset, kBootSectorSize) ||
        !source.ReadAt(offset, bootSector)) {
      continue;
    }
    const BootSectorResult parsed =
        ParseExfatBootSector(bootSector, source.SizeInBytes());
    if (parsed.kind != BootSectorResult::Kind::kParsed) {
      // Only the first corrupt refusal is kept; a sector that is simply not exFAT leaves `refusal`
      // untouched.
      if (parsed.kind == BootSectorResult::Kind::kCorrupt && refusal.empty()) {
        refusal = parsed.refusal;
      }
      continue;
    }
    // A backup sector must declare the sector size that found it. A sector read at 12 * 4096 that
    // claims 512-byte sectors is not at its own backup position.
    if (firstSector != 0 && parsed.geometry.bytesPerSectorShift != shift) {
      continue;
    }
    BootRegionChoice choice;
    choice.geometry = parsed.geometry;
    choice.usedBackup = firstSector != 0;
    const std::optional<std::vector<std::byte>> region =
        ReadRegion(source, parsed.geometry.bytesPerSector(), firstSector);
    // A region that cannot be read still yields a choice, with its checksum marked as not
    // matching.
    choice.checksumMatches =
        region &&
        BootChecksumMatches(*region, parsed.geometry.bytesPerSector());
    return choice;
  }
  return std::nullopt;
}

}  // namespace

std::optional<BootRegionChoice> ChooseBootRegion(fat::SectorSource& source,
                                                 std::string& refusal) {
  refusal.clear();
  if (std::optional<BootRegionChoice> main = TryRegion(source, 0, refusal)) {
    return main;
  }
  // The main region's refusal wins; the backup's is used only when the main one gave none.
  std::string backupRefusal;
  if (std::optional<BootRegionChoice> backup =
          TryRegion(source, kBootRegionSectors, backupRefusal)) {
    return backup;
  }
  if (refusal.empty()) refusal = backupRefusal;
  if (refusal.empty()) refusal = "no exFAT boot sector";
  return std::nullopt;
}

ExfatScan::ExfatScan(const ExfatGeometry& geometry, fat::SectorSource& source,
                     ResultTreeStore& results, fat::PassReporter& reporter)
    : geometry_(geometry),
      source_(source),
      results_(results),
      reporter_(reporter),
      clusters_(geometry, source, bitmap_) {}

bool ExfatScan::LoadBitmap() {
  return ReadAllocationBitmap(geometry_, source_, clusters_, bitmap_);
}

bool ExfatScan::WalkTree(std::u16string_view rootName) {
  // Each call builds a new walk, and the sweep uses whichever walk was built last.
  walk_ = std::make_unique<DirectoryWalk>(geometry_, clusters_, results_,
                                          source_, reporter_);
  return walk_->Walk(rootName);
}

bool ExfatScan::SweepFreeClusters() {
  // The sweep needs the walk's folder map and unknown folder, so it refuses to run before
  // WalkTree.
  if (walk_ == nullptr) return false;
  // Clusters of free space holding at least one whole entry set (its
  // checksum matching): the data of folders that no walk reached.
  struct FoundCluster {
    uint64_t cluster;
    std::vector<EntrySet> sets;
  };
  std::vector<FoundCluster> found;
  reporter_.StartProgress(geometry_.clusterCount);
  const uint64_t clusterBytes = geometry_.clusterBytes();
  // With 4 KiB clusters a piece holds 256 clusters; clusters of 1 MiB or more give one cluster per
  // piece.
  const uint64_t perPiece = std::max<uint64_t>(1, kSweepBytes / clusterBytes);
  std::vector<std::byte> piece;
  for (uint64_t first = kFirstCluster; first < geometry_.clusterEnd();
       first += perPiece) {
    if (reporter_.StopRequested()) return false;
    const uint64_t count = std::min(perPiece, geometry_.clusterEnd() - first);
    reporter_.AdvanceProgress(count);
    bool anyFree = false;
    for (uint64_t c = first; c < first + count && !anyFree; ++c) {
      anyFree = !bitmap_.IsUsed(c);
    }
    // A piece whose clusters are all in use is never read.
    if (!anyFree) continue;
    const uint64_t offset = geometry_.ClusterToByte(first);
    const uint64_t bytes = count * clusterBytes;
    // The sweep stops here, but placeholders are still built from the clusters found so far.
    if (!source_.MayHold(offset, bytes)) break;  // the source ends here
    piece.resize(static_cast<size_t>(bytes));
    if (!source_.ReadAt(offset, piece)) continue;
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t cluster = first + i;
      // Clusters in use, clusters that begin a walked folder and clusters already read as deleted
      // folder data are left out.
      if (bitmap_.IsUsed(cluster) || walk_->FolderAt(cluster) != nullptr ||
          walk_->WalkedFreeCluster(cluster)) {
        continue;
      }
      const std::span<const std::byte> data =
          std::span<const std::byte>(piece).subspan(
              static_cast<size_t>(i * clusterBytes),
              static_cast<size_t>(clusterBytes));
      FoundCluster here{cluster, {}};
      // Each 32-byte slot is tried as a File entry. A set is bounded by its cluster, so a set
      // crossing the cluster's end is cut, fails its checksum and is skipped one slot at a time.
      for (size_t at = 0; at + kDirEntrySize <= data.size();) {
        const uint8_t type = std::to_integer<uint8_t>(data[at]);
        if ((type | kInUseBit) != kFileEntryType) {
          at += kDirEntrySize;
          continue;
        }
        const EntrySetResult decoded = DecodeEntrySet(data.subspan(at));
        if (decoded.kind == EntrySetResult::Kind::kParsed &&
            decoded.set.checksumMatches) {
          at += decoded.set.entryCount * kDirEntrySize;
          here.sets.push_back(decoded.set);
        } else {
          at += kDirEntrySize;
        }
      }
      if (!here.sets.empty()) found.push_back(std::move(here));
    }
  }

  // A placeholder folder for each found cluster, under the unknown folder;
  // a set naming a placeholder's cluster gives it its place and name.
  ResultNode* unknown = walk_->unknownFolder();
  std::vector<ResultNode*> holders;
  holders.reserve(found.size());
  for (const FoundCluster& group : found) {
    EntrySet placeholder;
    placeholder.deleted = true;
    placeholder.attributes = kDirectoryAttribute;
    placeholder.firstCluster = group.cluster;
    // Cluster 1234 gives "Dir1234"; the digits are ASCII, so widening each char is enough.
    placeholder.name = u"Dir" + [&] {
      const std::string digits = std::to_string(group.cluster);
      return std::u16string(digits.begin(), digits.end());
    }();
    ResultNode* node = walk_->AddSet(placeholder, unknown, true);
    if (node != nullptr) {
      // An isGenuine of 0 marks the node as a placeholder; only such nodes are adopted below.
      static_cast<ExfatEntry*>(node->entry)->isGenuine = 0;
    }
    holders.push_back(node);
  }
  // Every placeholder exists before any set is placed, so a set in an early cluster can name a
  // placeholder found later.
  for (size_t g = 0; g < found.size(); ++g) {
    ResultNode* folder = holders[g];
    if (folder == nullptr) continue;
    for (const EntrySet& set : found[g].sets) {
      ResultNode* known =
          set.isFolder() ? walk_->FolderAt(set.firstCluster) : nullptr;
      if (known != nullptr) {
        auto* entry = static_cast<ExfatEntry*>(known->entry);
        // A folder the walk found is not moved, and the set naming it is not listed again.
        if (entry->isGenuine != 0) continue;
        // Never below itself or a folder below it: that would cut the
        // branch off the tree.
        bool below = false;
        // If A holds a set naming B, B is moved below A. When B's set naming A comes next, the
        // climb from B reaches A, so that set is skipped.
        for (const ResultNode* up = folder; up != nullptr; up = up->parent) {
          below = below || up == known;
        }
        if (below) continue;
        walk_->AdoptPlaceholder(known, set, folder);
        continue;
      }
      // AddSet is told the set came from a sweep, not from a walked folder.
      walk_->AddSet(set, folder, false);
    }
  }
  return true;
}

}  // namespace undel::exfat
