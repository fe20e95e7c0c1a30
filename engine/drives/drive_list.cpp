#include "engine/drives/drive_list.h"

#include <sys/stat.h>

#include "engine/drives/file_system_probe.h"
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
    if (!probed || !IsScannableFileSystem(FileSystemName(*probed))) continue;
    items.push_back(device.path);
  }
  return items;
}

}  // namespace undel::drives
