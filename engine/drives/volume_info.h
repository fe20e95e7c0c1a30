// What the engine tells of one volume: the device path to read it through,
// its file system, its size and its free space. A volume is named by the
// folder it is mounted on, by its block device, or by its disk image file.
#ifndef UNDELEX_ENGINE_DRIVES_VOLUME_INFO_H_
#define UNDELEX_ENGINE_DRIVES_VOLUME_INFO_H_

#include <cstdint>
#include <optional>
#include <string>

#include "engine/drives/mount_table.h"

namespace undel::drives {

struct VolumeInfo {
  // The block device or image file through which the whole volume is read.
  std::string volumeName;
  // "NTFS", "FAT", "FAT32", or another name (FileSystemName).
  std::string fileSystem;
  uint64_t totalBytes = 0;
  uint64_t freeToCaller = 0;  // what the calling user may still write
  uint64_t freeBytes = 0;
};

// The information of the volume that `path` names:
// - a mount point (a trailing '/' is ignored): the mounted file system,
//   sizes from statvfs;
// - a block device that is mounted: the same, through its mount;
// - a block device that is not mounted, an image file, or a partition of
//   either ("SOURCE/partition-N", "SOURCE/offset-BYTES"): the total from
//   its size, the free bytes counted in the volume's own allocation data
//   (only NTFS and FAT volumes have them counted; any other fails).
// nullopt when `path` is none of these or a query fails.
std::optional<VolumeInfo> QueryVolumeInfo(const std::string& path,
                                          const MountTable& mounts);

// The file-system name of a mounted file system: probed from its source
// where the mount type does not tell it exactly (FUSE, vfat) and the source
// can be read, else taken from the mount type. "" when neither tells.
std::string FileSystemOfMount(const MountEntry& mount);

// The device or image file a mounted file system is read from; nullopt when
// it has none (tmpfs, proc) or it cannot be found.
std::optional<std::string> SourceOfMount(const MountEntry& mount);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_VOLUME_INFO_H_
