// The system's block devices, from /proc/partitions, and what sysfs tells
// about them: the file behind a loop device, the devices under a stacked one.
#ifndef UNDELEX_ENGINE_DRIVES_BLOCK_DEVICES_H_
#define UNDELEX_ENGINE_DRIVES_BLOCK_DEVICES_H_

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace undel::drives {

struct BlockDevice {
  std::string path;  // "/dev/sdb1", "/dev/loop3"
  dev_t device = 0;  // its device number (st_rdev of the path)
};

// The block devices of /proc/partitions (or the file `partitionsPath` in its
// format), in its order (the order libblkid probes them in), without the
// kinds that never hold a volume to recover: RAM disks, zram and optical
// drives. Devices without a node under /dev are left out.
std::vector<BlockDevice> ListBlockDevices(
    const char* partitionsPath = "/proc/partitions");

// The /dev path of a block device number; nullopt when there is none.
std::optional<std::string> DevicePathOf(dev_t device);

// The file a loop device reads from (sysfs loop/backing_file); nullopt when
// `device` is not an attached loop device.
std::optional<std::string> LoopBackingFile(dev_t device);

// Whether the kernel shows partitions of `device` (sysfs entries with a
// "partition" file below the device's folder, as /dev/sdb has sdb1).
bool HasKernelPartitions(dev_t device);

// The devices a stacked device (device mapper, RAID) is built on (sysfs
// slaves/).
std::vector<dev_t> UnderlyingDevices(dev_t device);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_BLOCK_DEVICES_H_
