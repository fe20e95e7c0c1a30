// The root of the volume that holds a path: the folder its file system is
// mounted on.
#ifndef UNDELEX_ENGINE_DRIVES_VOLUME_ROOT_H_
#define UNDELEX_ENGINE_DRIVES_VOLUME_ROOT_H_

#include <optional>
#include <string>

#include "engine/drives/mount_table.h"

namespace undel::drives {

// The mount point of the file system that holds `path` (or, for a path that
// does not exist yet, its nearest existing parent), ending in '/': "/" or
// "/media/usb/". nullopt when it cannot be found.
std::optional<std::string> VolumeRootOf(const std::string& path,
                                        const MountTable& mounts);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_VOLUME_ROOT_H_
