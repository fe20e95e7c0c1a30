// The file tree a mount shows of a scan's result: the items the listing
// shows (deleted files and the folders that lead to them, or every listed
// item), each under the name and with the times its recovery would give it.
//
// Built once after the scan, then only read: safe for concurrent lookups.
#ifndef UNDELEX_CLI_MOUNT_TREE_H_
#define UNDELEX_CLI_MOUNT_TREE_H_

#include <time.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/result_walk.h"
#include "cli/scan_kinds.h"
#include "interfaces/records.h"

namespace undel::cli {

struct MountEntry {
  const ResultNode* node = nullptr;  // null for the mount's root
  bool isDirectory = true;
  uint64_t size = 0;  // files: the data size a recovery writes
  // The times a recovery sets; absent: the time of the mount stands in,
  // as the time of saving does for a recovery.
  std::optional<timespec> modified;
  std::optional<timespec> accessed;
  // Folders: the entries inside by their names, in name order.
  std::map<std::string, size_t, std::less<>> children;
};

class MountTree {
 public:
  // Walks the tree below `root` as the listing does (`selection`). Names
  // are the listed names made safe and shortened as a recovery writes
  // them; a file whose name is taken in its folder gets the name a
  // recovery into an empty folder renames it to (report1.doc), and folders
  // of the same name are one folder, as a recovery merges them. The
  // engine's active scanner must be the scan's.
  static MountTree Build(const ResultNode* root, Selection selection,
                         FileSystem fileSystem);

  // The entry at `path` ("/" for the root, levels joined with '/'); null
  // when there is none.
  const MountEntry* Find(std::string_view path) const;
  const MountEntry& entry(size_t index) const { return entries_[index]; }
  const MountEntry& root() const { return entries_.front(); }
  uint64_t fileCount() const { return fileCount_; }
  uint64_t folderCount() const { return entries_.size() - 1 - fileCount_; }

 private:
  std::vector<MountEntry> entries_;
  uint64_t fileCount_ = 0;
};

}  // namespace undel::cli

#endif  // UNDELEX_CLI_MOUNT_TREE_H_
