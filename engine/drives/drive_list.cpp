#include "engine/drives/drive_list.h"

#include <sys/stat.h>

#include "engine/drives/file_system_probe.h"
#include "engine/drives/partition_path.h"
#include "engine/drives/partition_table.h"
#include "engine/drives/volume_info.h"

namespace undel::drives {

bool IsMounted(const BlockDevice& device, const MountTable& mounts) {
  for (const MountEntry& mount : mounts.entries()) {
    if (mount.device == device.device) return true;
    // A FUSE mount carries a device number of its own; its source names the
    // device.
    struct stat source {};
    if (mount.source.starts_with('/') &&
        ::stat(mount.source.c_str(), &source) == 0 && S_ISBLK(source.st_mode) &&
        source.st_rdev == device.device) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> BuildDriveList(
    const MountTable& mounts, const std::vector<BlockDevice>& devices) {
  std::vector<std::string> items;
  for (const MountEntry& mount : mounts.entries()) {
    if (!mount.MountsWholeFileSystem()) continue;
    // Only the file system visible at a mount point counts, once.
    if (mounts.FindTarget(mount.target) != &mount) continue;
    if (!IsScannableFileSystem(FileSystemOfMount(mount))) continue;
    items.push_back(mount.target == "/" ? mount.target : mount.target + "/");
  }
  for (const BlockDevice& device : devices) {
    if (IsMounted(device, mounts)) continue;
    const std::optional<ProbedFileSystem> probed = ProbeFileSystem(device.path);
    if (probed) {
      if (IsScannableFileSystem(FileSystemName(*probed))) {
        items.push_back(device.path);
      }
      continue;
    }
    // A whole disk whose partitions the kernel does not show (a loop device
    // attached without partition scanning, a disk whose table the kernel
    // does not read): its partitions are offered from its table.
    if (HasKernelPartitions(device.device)) continue;
    for (std::string& path : ScannablePartitionPaths(device.path)) {
      items.push_back(std::move(path));
    }
  }
  return items;
}

std::vector<std::string> ScannablePartitionPaths(const std::string& source) {
  std::vector<std::string> paths;
  const std::optional<PartitionTable> table = ReadPartitionTable(source);
  if (!table) return paths;
  for (const PartitionEntry& entry : table->entries) {
    if (entry.offered() && IsScannableFileSystem(entry.fileSystem)) {
      paths.push_back(PartitionPath(source, entry.number));
    }
  }
  return paths;
}

}  // namespace undel::drives
