// What file system a block device or an image file holds, as libblkid sees
// it, and the names the engine gives file systems.
#ifndef UNDELEX_ENGINE_DRIVES_FILE_SYSTEM_PROBE_H_
#define UNDELEX_ENGINE_DRIVES_FILE_SYSTEM_PROBE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace undel::drives {

struct ProbedFileSystem {
  std::string type;     // libblkid's TYPE: "vfat", "ntfs", "exfat", "ext4"...
  std::string version;  // libblkid's VERSION ("FAT12", "FAT16", "FAT32"), or ""
};

// Reads the start of `path` (opened read-only) and identifies the file
// system there. nullopt when `path` cannot be opened or holds no file
// system libblkid recognises (an empty drive, a partitioned disk).
std::optional<ProbedFileSystem> ProbeFileSystem(const std::string& path);

// The same for the bytes [startBytes, startBytes + lengthBytes) of a block
// device or image file: a partition of a whole disk.
std::optional<ProbedFileSystem> ProbeFileSystemAt(const std::string& sourcePath,
                                                  uint64_t startBytes,
                                                  uint64_t lengthBytes);

// The name the exports answer for a probed file system: "NTFS", "FAT"
// (FAT12 and FAT16), "FAT32", "exFAT", or libblkid's type for any other.
std::string FileSystemName(const ProbedFileSystem& fileSystem);

// The name for a mounted file system that could not be probed (its device
// is not readable to the caller), from the mount's type. For vfat the
// cluster count decides between "FAT" and "FAT32", as it decides the FAT
// type of a volume. "" when the mount type does not tell (FUSE mounts).
std::string FileSystemNameOfMountType(std::string_view fsType,
                                      uint64_t clusterCount);

// Whether a file system of that name is one the engine scans: NTFS, FAT,
// FAT32, exFAT.
bool IsScannableFileSystem(std::string_view name);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_FILE_SYSTEM_PROBE_H_
