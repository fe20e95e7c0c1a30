// Whether files written at a path could land on a given volume: the check
// that keeps recovered files off the volume they are recovered from, where
// they would overwrite the very clusters still to be read.
#ifndef UNDELEX_ENGINE_DRIVES_WRITE_REACH_H_
#define UNDELEX_ENGINE_DRIVES_WRITE_REACH_H_

#include <string>

#include "engine/drives/mount_table.h"

namespace undel::drives {

// True when writing below `target` (or, for a target that does not exist
// yet, below its nearest existing parent; symlinks followed) changes the
// bytes of the volume `scannedPath`:
// - a block device: the target's file system lies on that device, also
//   through a bind mount, a loop device whose backing file lies on it, or a
//   device stacked on it (device mapper, RAID); for a loop device, also
//   when the target's file system is read from its backing file some other
//   way (another loop device over the same file, a FUSE mount of it);
// - an image file: the target is the image itself, or its file system is
//   read from the image (a loop device backed by it, a FUSE mount of it);
// - a partition of either ("SOURCE/partition-N"): the same for its source.
// False when it is not so or cannot be determined.
bool WritesReachVolume(const std::string& target,
                       const std::string& scannedPath,
                       const MountTable& mounts);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_WRITE_REACH_H_
