#include "engine/drives/write_reach.h"

#include <sys/stat.h>

#include <optional>
#include <set>
#include <utility>

#include "engine/drives/block_devices.h"
#include "engine/drives/partition_path.h"
#include "engine/drives/path_lookup.h"

namespace undel::drives {
namespace {

// A file, by its device and inode numbers.
using FileIdentity = std::pair<dev_t, ino_t>;

// Loop devices over files on loop devices are rare; a chain longer than
// this is not followed further.
constexpr int kMaxDepth = 16;

// Everything that writes to a file system on a device reach: the device,
// the devices under it, and the files it is read from.
class WriteReach {
 public:
  explicit WriteReach(const MountTable& mounts) : mounts_(mounts) {}

  void AddDevice(dev_t device, int depth = 0) {
    if (depth > kMaxDepth || !devices_.insert(device).second) return;
    // A loop device writes into its backing file.
    if (const std::optional<std::string> file = LoopBackingFile(device)) {
      AddFile(*file, depth);
    }
    for (const dev_t under : UnderlyingDevices(device)) {
      AddDevice(under, depth + 1);
    }
    // A FUSE file system (ntfs-3g) writes into the device or image file it
    // was mounted from; its files carry a device number of their own.
    for (const MountEntry& mount : mounts_.entries()) {
      if (mount.device == device && mount.source.starts_with('/')) {
        AddFile(mount.source, depth);
      }
    }
  }

  bool HasDevice(dev_t device) const { return devices_.contains(device); }
  bool HasFile(FileIdentity file) const { return files_.contains(file); }

 private:
  void AddFile(const std::string& path, int depth) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return;
    if (S_ISBLK(info.st_mode)) {
      AddDevice(info.st_rdev, depth + 1);
    } else if (S_ISREG(info.st_mode)) {
      files_.insert({info.st_dev, info.st_ino});
      // The file's own blocks lie on the file system that holds it.
      AddDevice(info.st_dev, depth + 1);
    }
  }

  const MountTable& mounts_;
  std::set<dev_t> devices_;
  std::set<FileIdentity> files_;
};

}  // namespace

bool WritesReachVolume(const std::string& target,
                       const std::string& scannedPath,
                       const MountTable& mounts) {
  // A partition is written through the disk or image that holds it.
  const std::optional<InnerVolumePath> inner =
      ParseInnerVolumePath(scannedPath);
  const std::string& volumePath = inner ? inner->sourcePath : scannedPath;
  struct stat volume {};
  if (volumePath.empty() || ::stat(volumePath.c_str(), &volume) != 0) {
    return false;
  }
  const std::optional<struct stat> at = StatNearestExisting(target);
  if (!at) return false;
  if (S_ISREG(volume.st_mode) && at->st_dev == volume.st_dev &&
      at->st_ino == volume.st_ino) {
    return true;  // the image file itself
  }
  WriteReach reach(mounts);
  reach.AddDevice(at->st_dev);
  if (S_ISREG(volume.st_mode)) {
    return reach.HasFile({volume.st_dev, volume.st_ino});
  }
  if (!S_ISBLK(volume.st_mode)) return false;
  if (reach.HasDevice(volume.st_rdev)) return true;
  // A loop device is its backing file: a file system read from that file
  // some other way (a second loop device, a FUSE mount of the file) is
  // written into the very bytes the scan reads.
  dev_t device = volume.st_rdev;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    const std::optional<std::string> file = LoopBackingFile(device);
    struct stat backing {};
    if (!file || ::stat(file->c_str(), &backing) != 0) return false;
    if (S_ISREG(backing.st_mode)) {
      return reach.HasFile({backing.st_dev, backing.st_ino});
    }
    if (!S_ISBLK(backing.st_mode)) return false;
    if (reach.HasDevice(backing.st_rdev)) return true;
    device = backing.st_rdev;
  }
  return false;
}

}  // namespace undel::drives
