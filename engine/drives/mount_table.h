// The system's mount table, read through libmount: which file system is
// mounted where, from which source, and the device number its files carry.
#ifndef UNDELEX_ENGINE_DRIVES_MOUNT_TABLE_H_
#define UNDELEX_ENGINE_DRIVES_MOUNT_TABLE_H_

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace undel::drives {

struct MountEntry {
  std::string target;  // the mount point, without a trailing '/' except "/"
  std::string source;  // a device or image path, or a name such as "tmpfs"
  std::string fsType;  // "vfat", "ntfs3", "fuseblk", "fuse", ...
  // The folder of the file system that is mounted there: "/" for the whole
  // file system, something else for a bind mount of one of its folders.
  std::string root;
  dev_t device = 0;  // st_dev of every file below the mount point

  bool MountsWholeFileSystem() const { return root == "/"; }
};

// A snapshot of the mount table. Not safe for concurrent use.
class MountTable {
 public:
  // The current process's mount table (/proc/self/mountinfo), or the
  // mountinfo-format file `path`. Empty when it cannot be read.
  static MountTable Load(const char* path = "/proc/self/mountinfo");

  explicit MountTable(std::vector<MountEntry> entries)
      : entries_(std::move(entries)) {}

  // In the order the file systems were mounted.
  const std::vector<MountEntry>& entries() const { return entries_; }

  // The mount that is visible at `mountPoint` (the last one mounted there);
  // a trailing '/' is ignored. Null when nothing is mounted there.
  const MountEntry* FindTarget(std::string_view mountPoint) const;

  // The visible mount of a whole file system whose files carry `device`;
  // null when there is none.
  const MountEntry* FindWholeMountOf(dev_t device) const;

  // The mount whose file system holds `canonicalPath` (absolute, no
  // symlinks, no "." or ".." parts): the deepest mount point above it. When
  // several qualify, the deepest one whose files carry `pathDevice` wins (a
  // mount hidden under a later one does not). Null when none qualifies.
  const MountEntry* MountHolding(std::string_view canonicalPath,
                                 dev_t pathDevice) const;

 private:
  std::vector<MountEntry> entries_;
};

// `path` without trailing '/' characters, except that "/" stays.
std::string_view WithoutTrailingSlash(std::string_view path);

// Whether `folder` is `path` or one of its parent folders (both absolute
// and without trailing '/', except "/").
bool IsSameOrParentFolder(std::string_view folder, std::string_view path);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_MOUNT_TABLE_H_
