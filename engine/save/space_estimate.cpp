/*
 * Estimates whether a save fits on its target. QueryTargetVolume asks statvfs and statfs about the
 * target folder, or its nearest existing ancestor, for the cluster size, the bytes free to the
 * caller and whether the file system is FAT. A SpaceTally, built with that cluster size, sums each
 * file rounded up to whole clusters and remembers the largest file. TallyTree feeds it the files
 * of a result tree, and Fits then compares the tally with the volume.
 */
#include "engine/save/space_estimate.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <vector>

namespace undel {
namespace {

// `path` or its nearest existing parent folder.
std::string NearestExisting(std::string path) {
  // The climb continues only while statvfs fails with ENOENT or ENOTDIR; any other error returns
  // the path as it is, so the statvfs in QueryTargetVolume fails too and yields nullopt.
  struct statvfs status {};
  while (!path.empty() && ::statvfs(path.c_str(), &status) != 0 &&
         (errno == ENOENT || errno == ENOTDIR)) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // Slash at 0 keeps "/" so the root is tried next: "/x" becomes "/", "/mnt/a/b" becomes
    // "/mnt/a", and a bare "new" with no slash returns ".".
    path.resize(slash == 0 ? 1 : slash);
  }
  return path.empty() ? "." : path;
}

}  // namespace

std::optional<TargetVolume> QueryTargetVolume(const std::string& folder) {
  const std::string existing = NearestExisting(folder);
  struct statvfs space {};
  struct statfs kind {};
  if (::statvfs(existing.c_str(), &space) != 0 ||
      ::statfs(existing.c_str(), &kind) != 0) {
    return std::nullopt;
  }
  TargetVolume volume;
  // f_bavail counts in f_frsize units; f_bsize stands in when a file system reports no fragment
  // size.
  volume.clusterBytes = space.f_frsize != 0 ? space.f_frsize : space.f_bsize;
  if (volume.clusterBytes == 0) return std::nullopt;
  // Free bytes that overflow 64 bits saturate, so a huge volume reads as full room rather than a
  // wrapped small number.
  if (__builtin_mul_overflow(uint64_t{space.f_bavail}, volume.clusterBytes,
                             &volume.freeToCaller)) {
    volume.freeToCaller = UINT64_MAX;
  }
  // Only FAT is marked as unable to hold large files; every other statfs type counts as able.
  volume.holdsLargeFiles = kind.f_type != MSDOS_SUPER_MAGIC;
  return volume;
}

void SpaceTally::AddFile(uint64_t size) {
  if (size > largest_) largest_ = size;
  // Ceiling division: 5000 bytes with 4096-byte clusters is 1 + 1 = 2 clusters, padded to 8192; a
  // 0-byte file adds nothing. clusterBytes_ must be nonzero, which QueryTargetVolume ensures.
  const uint64_t clusters =
      size / clusterBytes_ + (size % clusterBytes_ != 0 ? 1 : 0);
  uint64_t padded = 0;
  // Either overflow pins the total at UINT64_MAX, so later files cannot wrap it back to a small
  // value.
  if (__builtin_mul_overflow(clusters, clusterBytes_, &padded) ||
      __builtin_add_overflow(total_, padded, &total_)) {
    total_ = UINT64_MAX;
  }
}

bool SpaceTally::Fits(const TargetVolume& volume) const {
  if (volume.freeToCaller < total_) return false;
  // Strictly below 2^32: a file of exactly 4 GiB fails on FAT.
  return volume.holdsLargeFiles || largest_ < kFatLargestFile;
}

void TallyTree(const ResultTreeStore& results, const ResultNode* node,
               const FileSaver& sizes, SpaceTally& tally) {
  const ResultTree& tree = results.tree();
  // An empty tree adds nothing, whether or not a node was given.
  if (tree.nodeCount == 0 || tree.firstRoot == nullptr) return;
  const bool singleNode = node != nullptr;
  const ResultNode* start = singleNode ? node : tree.firstRoot;
  const auto countsFile = [&](const ResultNode& file) {
    return singleNode || (file.isDeleted && file.tick != kUnticked);
  };
  const auto entersFolder = [&](const ResultNode& folder) {
    return folder.holdsDeleted && folder.hasChildren &&
           (singleNode || folder.tick != kUnticked);
  };
  // An unlisted start adds nothing, even for a single-node request.
  if (!start->isListed) return;
  if (!start->isDirectory) {
    if (countsFile(*start)) tally.AddFile(sizes.FileSize(*start));
    return;
  }
  // The start folder is always walked; the rules decide below it. The walk
  // keeps its own stack.
  std::vector<const ResultNode*> pending{start->firstChild};
  while (!pending.empty()) {
    const ResultNode* current = pending.back();
    // A null slot means that depth's sibling chain is done; popping it resumes the parent's chain.
    if (current == nullptr) {
      pending.pop_back();
      continue;
    }
    // The slot advances before any push, so once the children's chain ends the walk goes on with
    // current's next sibling.
    pending.back() = current->nextSibling;
    // An unlisted folder is skipped together with everything below it.
    if (!current->isListed) continue;
    if (!current->isDirectory) {
      if (countsFile(*current)) tally.AddFile(sizes.FileSize(*current));
    } else if (entersFolder(*current)) {
      const ResultNode* firstChild = current->firstChild;  // packed field
      pending.push_back(firstChild);
    }
  }
}

}  // namespace undel
