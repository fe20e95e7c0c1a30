// Whether a target folder's volume has room for what a save request would
// write: the files' sizes, each padded to whole clusters of the target.
#ifndef UNDELEX_ENGINE_SAVE_SPACE_ESTIMATE_H_
#define UNDELEX_ENGINE_SAVE_SPACE_ESTIMATE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "engine/save/file_saver.h"
#include "engine/save/save_session.h"
#include "engine/tree.h"

namespace undel {

// Files of 4 GiB and more do not fit in a FAT file system.
inline constexpr uint64_t kFatLargestFile = uint64_t{1} << 32;

// What the estimate needs of the target's volume.
struct TargetVolume {
  uint64_t clusterBytes = 0;
  uint64_t freeToCaller = 0;
  // False for a file system that cannot hold a file of kFatLargestFile
  // bytes (FAT); ext4, XFS, Btrfs, NTFS and the like hold them.
  bool holdsLargeFiles = true;
};

// The volume of `folder`, or of its nearest existing parent when it does
// not exist yet. nullopt when it cannot be asked or reports no cluster size.
std::optional<TargetVolume> QueryTargetVolume(const std::string& folder);

// A running sum of padded file sizes and the largest file.
class SpaceTally {
 public:
  explicit SpaceTally(uint64_t clusterBytes) : clusterBytes_(clusterBytes) {}
  void AddFile(uint64_t size);
  uint64_t total() const { return total_; }
  // Whether the target has room: the free bytes cover the total and no
  // file is too large for the target's file system.
  bool Fits(const TargetVolume& volume) const;

 private:
  uint64_t clusterBytes_;
  uint64_t total_ = 0;
  uint64_t largest_ = 0;
};

// Adds the files a tree request would save: from `node` (a single-node
// request: every listed file below it, live or deleted) or, with a null
// node, the deleted files of the whole tree that are not unticked. Folders
// are entered when they hold deleted files, have children and (for the
// ticked estimate) are not unticked.
void TallyTree(const ResultTreeStore& results, const ResultNode* node,
               const FileSaver& sizes, SpaceTally& tally);

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_SPACE_ESTIMATE_H_
