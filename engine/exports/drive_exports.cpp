// The drive and volume exports: the drive list with its cursor, volume
// information, the volume root of a path, whether a path lies on the
// scanned volume, and whether the caller may read raw volumes. No
// exception leaves an export; none of them records an engine error.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/drives/block_devices.h"
#include "engine/drives/drive_list.h"
#include "engine/drives/mount_table.h"
#include "engine/drives/partition_path.h"
#include "engine/drives/partition_table.h"
#include "engine/drives/volume_info.h"
#include "engine/drives/volume_root.h"
#include "engine/drives/write_reach.h"
#include "engine/engine.h"
#include "engine/exports/export_guard.h"
#include "engine/text.h"
#include "interfaces/undelcore.h"

namespace {

using undel::Guarded;
using undel::drives::MountTable;

// The drive list of the last GetDriverList; a cursor points at one of its
// items. Exports are called from one thread, so it needs no lock.
std::vector<std::string>& DriveList() {
  static std::vector<std::string> items;
  return items;
}

// The item a cursor designates, or null when the cursor does not point at
// an item of the current list (a cursor of an earlier list, or garbage):
// such a cursor is refused rather than followed.
const std::string* ItemAt(const void* cursor, size_t& index) {
  const std::vector<std::string>& items = DriveList();
  if (cursor == nullptr || items.empty()) return nullptr;
  const auto at = reinterpret_cast<uintptr_t>(cursor);
  const auto begin = reinterpret_cast<uintptr_t>(items.data());
  if (at < begin) return nullptr;
  const uintptr_t offset = at - begin;
  if (offset % sizeof(std::string) != 0) return nullptr;
  index = offset / sizeof(std::string);
  if (index >= items.size()) return nullptr;
  return &items[index];
}

std::string ArgumentPath(const char16_t* text) {
  return undel::ToUtf8(undel::FromCaller(text));
}

// Whether the effective user can open at least one block device for
// reading.
bool MayReadBlockDevices() {
  for (const undel::drives::BlockDevice& device :
       undel::drives::ListBlockDevices()) {
    if (::euidaccess(device.path.c_str(), R_OK) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" {

// The list holds mounted NTFS and FAT file systems by mount point, then
// unmounted block devices that hold NTFS or FAT by device path. This
// platform always offers device paths for its volumes, so the list never
// fails for want of them.
uint8_t GetDriverList(void** cursor) {
  return Guarded([&] {
    std::vector<std::string>& items = DriveList();
    items.clear();
    items = undel::drives::BuildDriveList(MountTable::Load(),
                                          undel::drives::ListBlockDevices());
    if (cursor) *cursor = items.empty() ? nullptr : items.data();
    return true;
  });
}

uint8_t GetDriverName(void** cursor, char16_t** name) {
  return Guarded([&] {
    if (cursor == nullptr) return false;
    size_t index = 0;
    const std::string* item = ItemAt(*cursor, index);
    if (item == nullptr) return false;
    undel::CopyToCaller(undel::FromUtf8(*item), name);
    std::vector<std::string>& items = DriveList();
    *cursor = index + 1 < items.size() ? &items[index + 1] : nullptr;
    return true;
  });
}

uint8_t GetDriverInfo(const char16_t* mountPoint, char16_t** volumeName,
                      char16_t** fsName, uint64_t* totalBytes,
                      uint64_t* freeToCaller, uint64_t* freeBytes) {
  return Guarded([&] {
    const std::optional<undel::drives::VolumeInfo> info =
        undel::drives::QueryVolumeInfo(ArgumentPath(mountPoint),
                                       MountTable::Load());
    if (!info) return false;
    const std::u16string name = undel::FromUtf8(info->volumeName);
    const std::u16string fileSystem = undel::FromUtf8(info->fileSystem);
    // A cut path would name another file: a volume name that does not fit
    // the caller's buffer is a failure, not a shorter name.
    if (name.size() >= kUndelTextBuffer ||
        fileSystem.size() >= kUndelFsNameBuffer) {
      return false;
    }
    undel::CopyToCaller(name, volumeName);
    undel::CopyToCaller(fileSystem, fsName, kUndelFsNameBuffer);
    if (totalBytes) *totalBytes = info->totalBytes;
    if (freeToCaller) *freeToCaller = info->freeToCaller;
    if (freeBytes) *freeBytes = info->freeBytes;
    return true;
  });
}

uint8_t GetVolume(const char* path, char** buffer, uint32_t length) {
  return Guarded([&] {
    if (path == nullptr || buffer == nullptr || *buffer == nullptr) {
      return false;
    }
    const std::optional<std::string> root =
        undel::drives::VolumeRootOf(path, MountTable::Load());
    // The root and its terminating NUL must fit.
    if (!root || root->size() >= length) return false;
    std::memcpy(*buffer, root->c_str(), root->size() + 1);
    return true;
  });
}

// Compares devices rather than path texts: a target reached through a
// symlink or a bind mount is on the scanned volume all the same. The
// scanned volume is the active scanner's volume path, and nothing is on it
// while no scan results are loaded.
uint8_t CheckCurrentDriver(const char16_t* path) {
  return Guarded([&] {
    undel::Scanner& scanner = undel::TheEngine().Active();
    if (scanner.results().tree().nodeCount == 0) return false;
    return undel::drives::WritesReachVolume(ArgumentPath(path),
                                            undel::ToUtf8(scanner.volumePath()),
                                            MountTable::Load());
  });
}

uint8_t GetPartitionInfo(const char16_t* source, uint32_t index,
                         char16_t** tableKind, uint32_t* number,
                         char16_t** volumePath, char16_t** fsName,
                         uint64_t* startBytes, uint64_t* lengthBytes,
                         uint8_t* state) {
  return Guarded([&] {
    const std::string sourcePath = ArgumentPath(source);
    if (sourcePath.empty()) return false;
    const std::optional<undel::drives::PartitionTable> table =
        undel::drives::ReadPartitionTable(sourcePath);
    if (!table || index >= table->entries.size()) return false;
    const undel::drives::PartitionEntry& entry = table->entries[index];
    const std::u16string path =
        undel::FromUtf8(undel::drives::PartitionPath(sourcePath, entry.number));
    const std::u16string kind = undel::FromUtf8(table->kind);
    const std::u16string fileSystem = undel::FromUtf8(entry.fileSystem);
    // A cut path would name another volume.
    if (path.size() >= kUndelTextBuffer || kind.size() >= kUndelFsNameBuffer ||
        fileSystem.size() >= kUndelFsNameBuffer) {
      return false;
    }
    undel::CopyToCaller(kind, tableKind, kUndelFsNameBuffer);
    if (number) *number = entry.number;
    undel::CopyToCaller(path, volumePath);
    undel::CopyToCaller(fileSystem, fsName, kUndelFsNameBuffer);
    if (startBytes) *startBytes = entry.startBytes;
    if (lengthBytes) *lengthBytes = entry.lengthBytes;
    if (state) *state = static_cast<uint8_t>(entry.state);
    return true;
  });
}

uint8_t CheckAdmin(void) {
  return Guarded([] { return ::geteuid() == 0 || MayReadBlockDevices(); });
}

}  // extern "C"
