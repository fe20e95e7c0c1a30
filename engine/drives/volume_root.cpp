/*
 * Finds the folder a path's file system is mounted on: the mount table is asked with both the
 * canonical path and the device number of the path or its nearest existing parent.
 */
#include "engine/drives/volume_root.h"

#include "engine/drives/path_lookup.h"

namespace undel::drives {

std::optional<std::string> VolumeRootOf(const std::string& path,
                                        const MountTable& mounts) {
  const std::optional<std::string> canonical = CanonicalPath(path);
  const std::optional<struct stat> status = StatNearestExisting(path);
  if (!canonical || !status) return std::nullopt;
  const MountEntry* mount = mounts.MountHolding(*canonical, status->st_dev);
  if (mount == nullptr) return std::nullopt;
  // The root already ends in '/'; any other target gets one appended, so "/media/usb" gives
  // "/media/usb/".
  if (mount->target == "/") return mount->target;
  return mount->target + "/";
}

}  // namespace undel::drives
