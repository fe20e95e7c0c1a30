#include "engine/drives/file_system_probe.h"

#include <blkid/blkid.h>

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

}  // namespace

std::optional<ProbedFileSystem> ProbeFileSystem(const std::string& path) {
  // libblkid opens the path read-only.
  std::unique_ptr<blkid_struct_probe, ProbeDeleter> probe(
      blkid_new_probe_from_filename(path.c_str()));
  if (!probe) return std::nullopt;
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(),
                                    BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
  // Partition tables are not file systems; a disk that holds one is not a
  // volume of its own.
  blkid_probe_enable_partitions(probe.get(), 0);
  // 0: exactly one file system found; 1: none; -2: several (ambiguous);
  // -1: an error.
  if (blkid_do_safeprobe(probe.get()) != 0) return std::nullopt;
  ProbedFileSystem found{LookUp(probe.get(), "TYPE"),
                         LookUp(probe.get(), "VERSION")};
  if (found.type.empty()) return std::nullopt;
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
  return name == "NTFS" || name == "FAT" || name == "FAT32";
}

}  // namespace undel::drives
