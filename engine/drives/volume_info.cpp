#include "engine/drives/volume_info.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "engine/drives/block_devices.h"
#include "engine/drives/file_system_probe.h"
#include "engine/drives/free_space.h"
#include "engine/drives/partition_path.h"
#include "engine/drives/path_lookup.h"
#include "engine/error_record.h"
#include "engine/text.h"
#include "engine/volume_reader.h"

namespace undel::drives {
namespace {

bool IsDeviceOrImage(const std::string& path) {
  struct stat info {};
  return !path.empty() && path.front() == '/' &&
         ::stat(path.c_str(), &info) == 0 &&
         (S_ISBLK(info.st_mode) || S_ISREG(info.st_mode));
}

// Mount types whose name alone does not say which file system (FUSE), or
// which FAT type, is mounted.
bool NeedsProbe(std::string_view fsType) {
  return fsType.starts_with("fuse") || fsType == "vfat" || fsType == "msdos";
}

std::optional<uint64_t> Times(uint64_t count, uint64_t unit) {
  uint64_t product = 0;
  if (__builtin_mul_overflow(count, unit, &product)) return std::nullopt;
  return product;
}

std::optional<VolumeInfo> MountedVolumeInfo(const MountEntry& mount) {
  VolumeInfo info;
  std::optional<std::string> source = SourceOfMount(mount);
  if (!source) return std::nullopt;
  info.volumeName = std::move(*source);
  info.fileSystem = FileSystemOfMount(mount);
  if (info.fileSystem.empty()) return std::nullopt;
  struct statvfs sizes {};
  if (::statvfs(mount.target.c_str(), &sizes) != 0) return std::nullopt;
  const std::optional<uint64_t> total = Times(sizes.f_blocks, sizes.f_frsize);
  const std::optional<uint64_t> available =
      Times(sizes.f_bavail, sizes.f_frsize);
  const std::optional<uint64_t> free = Times(sizes.f_bfree, sizes.f_frsize);
  if (!total || !available || !free) return std::nullopt;
  info.totalBytes = *total;
  info.freeToCaller = *available;
  info.freeBytes = *free;
  return info;
}

std::optional<uint64_t> SizeInBytes(const std::string& path) {
  ErrorRecord errors;  // failures here are answered, not recorded
  VolumeReader volume(errors);
  if (!volume.Open(FromUtf8(path))) return std::nullopt;
  return volume.SizeInBytes();
}

// What a partition path's partition holds.
std::optional<ProbedFileSystem> ProbeInnerVolume(const InnerVolumePath& inner) {
  const std::optional<uint64_t> sourceBytes = SizeInBytes(inner.sourcePath);
  if (!sourceBytes) return std::nullopt;
  const RegionOrError located = LocateInnerVolume(inner, *sourceBytes);
  if (!located.region) return std::nullopt;
  return ProbeFileSystemAt(inner.sourcePath, located.region->startBytes,
                           located.region->lengthBytes);
}

std::optional<VolumeInfo> UnmountedVolumeInfo(
    const std::string& path, const std::optional<InnerVolumePath>& inner) {
  const std::optional<ProbedFileSystem> probed =
      inner ? ProbeInnerVolume(*inner) : ProbeFileSystem(path);
  if (!probed) return std::nullopt;
  VolumeInfo info;
  info.volumeName = path;
  info.fileSystem = FileSystemName(*probed);
  if (!IsScannableFileSystem(info.fileSystem)) return std::nullopt;
  const std::optional<uint64_t> size = SizeInBytes(path);
  const std::optional<uint64_t> free = ReadFreeBytes(path);
  if (!size || !free) return std::nullopt;
  info.totalBytes = *size;
  // A volume cut short (a partition running past the end of its image)
  // counts free clusters it does not have; what is free is never more than
  // what is there.
  info.freeToCaller = std::min(*free, *size);
  info.freeBytes = info.freeToCaller;
  return info;
}

}  // namespace

std::optional<std::string> SourceOfMount(const MountEntry& mount) {
  if (IsDeviceOrImage(mount.source)) return mount.source;
  // The kernel may show a name that is no path (/dev/root); the device
  // number then finds the node.
  if (major(mount.device) != 0) {
    std::optional<std::string> path = DevicePathOf(mount.device);
    if (path && IsDeviceOrImage(*path)) return path;
  }
  return std::nullopt;
}

std::string FileSystemOfMount(const MountEntry& mount) {
  if (NeedsProbe(mount.fsType)) {
    if (const std::optional<std::string> source = SourceOfMount(mount)) {
      if (const std::optional<ProbedFileSystem> probed =
              ProbeFileSystem(*source)) {
        return FileSystemName(*probed);
      }
    }
  }
  // Only a FAT mount needs its cluster count: a statvfs of every other mount
  // could wait long on an unreachable network file system.
  uint64_t clusterCount = 0;
  struct statvfs sizes {};
  if ((mount.fsType == "vfat" || mount.fsType == "msdos") &&
      ::statvfs(mount.target.c_str(), &sizes) == 0) {
    clusterCount = sizes.f_blocks;
  }
  return FileSystemNameOfMountType(mount.fsType, clusterCount);
}

std::optional<VolumeInfo> QueryVolumeInfo(const std::string& path,
                                          const MountTable& mounts) {
  if (path.empty()) return std::nullopt;
  // A partition of a whole disk or image: the volume is read from there.
  if (std::optional<InnerVolumePath> inner = ParseInnerVolumePath(path)) {
    return UnmountedVolumeInfo(path, inner);
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISDIR(info.st_mode)) {
    const MountEntry* mount = mounts.FindTarget(path);
    if (mount == nullptr) {
      // A symlink to a mount point names that mount point.
      if (const std::optional<std::string> canonical = CanonicalPath(path)) {
        mount = mounts.FindTarget(*canonical);
      }
    }
    if (mount == nullptr) return std::nullopt;
    return MountedVolumeInfo(*mount);
  }
  if (S_ISBLK(info.st_mode)) {
    // A mounted device is asked through its mount: the raw device may not
    // yet hold what the file system has written.
    if (const MountEntry* mount = mounts.FindWholeMountOf(info.st_rdev)) {
      std::optional<VolumeInfo> mounted = MountedVolumeInfo(*mount);
      if (mounted) mounted->volumeName = path;
      return mounted;
    }
    return UnmountedVolumeInfo(path, std::nullopt);
  }
  if (S_ISREG(info.st_mode)) return UnmountedVolumeInfo(path, std::nullopt);
  return std::nullopt;
}

}  // namespace undel::drives
