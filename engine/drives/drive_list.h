// The list of volumes a user can scan.
#ifndef UNDELEX_ENGINE_DRIVES_DRIVE_LIST_H_
#define UNDELEX_ENGINE_DRIVES_DRIVE_LIST_H_

#include <string>
#include <vector>

#include "engine/drives/block_devices.h"
#include "engine/drives/mount_table.h"

namespace undel::drives {

// The volumes that hold NTFS or FAT, in two groups:
// 1. the mount point of every mounted NTFS or FAT file system (ntfs-3g's
//    FUSE mounts included), ending in '/', in mount order; a mount point is
//    listed once, for the file system visible there, and bind mounts of a
//    folder are left out;
// 2. the device path of every block device in `devices` that holds NTFS or
//    FAT and is not mounted, in the order given; for a whole disk whose
//    partitions the kernel does not show, the partition path of each of its
//    table's NTFS and FAT partitions ("/dev/loop0/partition-1").
std::vector<std::string> BuildDriveList(
    const MountTable& mounts, const std::vector<BlockDevice>& devices);

// The partition paths ("SOURCE/partition-N") of the NTFS and FAT partitions
// in the partition table of `source`, a block device or image file, in the
// order of their numbers; empty when it has no table.
std::vector<std::string> ScannablePartitionPaths(const std::string& source);

// Whether a file system on `device` is mounted anywhere, whole or in part.
bool IsMounted(const BlockDevice& device, const MountTable& mounts);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_DRIVE_LIST_H_
