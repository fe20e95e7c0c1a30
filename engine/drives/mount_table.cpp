/*
 * Loads a mountinfo-format file through libmount into a vector of MountEntry in file order, then
 * answers every lookup by scanning that vector. Lookups by mount point or by device scan from the
 * end, so the entry mounted last, which is the visible one, wins. MountHolding scans forward and
 * keeps the longest matching mount point, preferring one whose device matches. The free helpers
 * only compare strings and never touch the file system.
 */
#include "engine/drives/mount_table.h"

#include <libmount/libmount.h>

#include <memory>

namespace undel::drives {
namespace {

// Lets unique_ptr release the libmount table and iterator on every return path of Load.
struct TableDeleter {
  void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IterDeleter {
  void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};

// libmount getters can return null for a field a line lacks; an empty string keeps MountEntry's
// strings defined.
std::string OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

MountTable MountTable::Load(const char* path) {
  std::vector<MountEntry> entries;
  std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table());
  std::unique_ptr<libmnt_iter, IterDeleter> iter(
      mnt_new_iter(MNT_ITER_FORWARD));
  // Failing to allocate or to parse gives an empty table rather than an error, so callers see
  // nothing mounted.
  if (!table || !iter || mnt_table_parse_file(table.get(), path) != 0) {
    return MountTable(std::move(entries));
  }
  libmnt_fs* fs = nullptr;
  while (mnt_table_next_fs(table.get(), iter.get(), &fs) == 0) {
    MountEntry entry;
    entry.target = WithoutTrailingSlash(OrEmpty(mnt_fs_get_target(fs)));
    entry.source = OrEmpty(mnt_fs_get_source(fs));
    entry.fsType = OrEmpty(mnt_fs_get_fstype(fs));
    entry.root = OrEmpty(mnt_fs_get_root(fs));
    entry.device = mnt_fs_get_devno(fs);
    // An entry without a target could never match a mount point, so it is dropped.
    if (entry.target.empty()) continue;
    entries.push_back(std::move(entry));
  }
  return MountTable(std::move(entries));
}

const MountEntry* MountTable::FindTarget(std::string_view mountPoint) const {
  const std::string_view wanted = WithoutTrailingSlash(mountPoint);
  // Scans in reverse: with two mounts at "/mnt", the later one, which hides the first, is
  // returned.
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (entry->target == wanted) return &*entry;
  }
  return nullptr;
}

const MountEntry* MountTable::FindWholeMountOf(dev_t device) const {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (entry->device == device && entry->MountsWholeFileSystem()) {
      return &*entry;
    }
  }
  return nullptr;
}

const MountEntry* MountTable::MountHolding(std::string_view canonicalPath,
                                           dev_t pathDevice) const {
  const MountEntry* deepest = nullptr;
  const MountEntry* deepestOnDevice = nullptr;
  for (const MountEntry& entry : entries_) {
    if (!IsSameOrParentFolder(entry.target, canonicalPath)) continue;
    // Later mounts at the same or a deeper point win: they hide the earlier
    // ones.
    if (deepest == nullptr || entry.target.size() >= deepest->target.size()) {
      deepest = &entry;
    }
    if (entry.device == pathDevice &&
        (deepestOnDevice == nullptr ||
         entry.target.size() >= deepestOnDevice->target.size())) {
      deepestOnDevice = &entry;
    }
  }
  // When no matching mount carries pathDevice, the deepest by path alone is the answer.
  return deepestOnDevice != nullptr ? deepestOnDevice : deepest;
}

std::string_view WithoutTrailingSlash(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

bool IsSameOrParentFolder(std::string_view folder, std::string_view path) {
  // The root is a parent of every absolute path; the general test below would fail for it, since
  // path[1] is not '/'.
  if (folder == "/") return !path.empty() && path.front() == '/';
  if (!path.starts_with(folder)) return false;
  // Checking the next character stops "/mnt" from matching "/mnt2": the prefix must end at the
  // path's end or at a '/'.
  return path.size() == folder.size() || path[folder.size()] == '/';
}

}  // namespace undel::drives
