#include "engine/drives/file_system_probe.h"

#include <blkid/blkid.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>

namespace undel::drives {
namespace {

struct ProbeDeleter {
  void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};

// The smallest volume whose file allocation table needs 32-bit entries.
constexpr uint64_t kFat32MinClusters = 65525;

std::string LookUp(blkid_probe probe, const char* name) {
  const char* value = nullptr;
  if (blkid_probe_lookup_value(probe, name, &value, nullptr) != 0 ||
      value == nullptr) {
    return "";
  }
  return value;
}

// Identifies what an opened probe sees.
std::optional<ProbedFileSystem> IdentifyFileSystem(blkid_probe probe) {
  blkid_probe_enable_superblocks(probe, 1);
  blkid_probe_set_superblocks_flags(probe,
                                    BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
  // Partition tables are not file systems; a disk that holds one is not a
  // volume of its own.
  blkid_probe_enable_partitions(probe, 0);
  // 0: exactly one file system found; 1: none; -2: several (ambiguous);
  // -1: an error.
  if (blkid_do_safeprobe(probe) != 0) return std::nullopt;
  ProbedFileSystem found{LookUp(probe, "TYPE"), LookUp(probe, "VERSION")};
  if (found.type.empty()) return std::nullopt;
  return found;
}

}  // namespace

std::optional<ProbedFileSystem> ProbeFileSystem(const std::string& path) {
  // libblkid opens the path read-only.
  std::unique_ptr<blkid_struct_probe, ProbeDeleter> probe(
      blkid_new_probe_from_filename(path.c_str()));
  if (!probe) return std::nullopt;
  return IdentifyFileSystem(probe.get());
}

std::optional<ProbedFileSystem> ProbeFileSystemAt(const std::string& sourcePath,
                                                  uint64_t startBytes,
                                                  uint64_t lengthBytes) {
  constexpr uint64_t kMaxOffset = std::numeric_limits<blkid_loff_t>::max();
  if (lengthBytes == 0 || startBytes > kMaxOffset ||
      lengthBytes > kMaxOffset - startBytes) {
    return std::nullopt;
  }
  int fd;
  do {
    fd = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  std::optional<ProbedFileSystem> found;
  {
    std::unique_ptr<blkid_struct_probe, ProbeDeleter> probe(blkid_new_probe());
    // The probe reads only inside [start, start + length) of the source.
    if (probe && blkid_probe_set_device(
                     probe.get(), fd, static_cast<blkid_loff_t>(startBytes),
                     static_cast<blkid_loff_t>(lengthBytes)) == 0) {
      found = IdentifyFileSystem(probe.get());
    }
  }  // the probe goes before the descriptor it reads
  ::close(fd);
  return found;
}

std::string FileSystemName(const ProbedFileSystem& fileSystem) {
  if (fileSystem.type == "ntfs") return "NTFS";
  if (fileSystem.type == "vfat" || fileSystem.type == "msdos") {
    return fileSystem.version == "FAT32" ? "FAT32" : "FAT";
  }
  if (fileSystem.type == "exfat") return "exFAT";
  return fileSystem.type;
}

std::string FileSystemNameOfMountType(std::string_view fsType,
                                      uint64_t clusterCount) {
  if (fsType == "vfat" || fsType == "msdos") {
    return clusterCount >= kFat32MinClusters ? "FAT32" : "FAT";
  }
  if (fsType == "ntfs" || fsType == "ntfs3") return "NTFS";
  if (fsType == "exfat") return "exFAT";
  if (fsType.starts_with("fuse")) return "";
  return std::string(fsType);
}

bool IsScannableFileSystem(std::string_view name) {
  return name == "NTFS" || name == "FAT" || name == "FAT32" || name == "exFAT";
}

}  // namespace undel::drives
