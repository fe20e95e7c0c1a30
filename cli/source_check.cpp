#include "cli/source_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "cli/text.h"
#include "interfaces/undelcore.h"

namespace undel::cli {
namespace {

// The device behind a mount point that the drive list holds (an item of
// `undelex-cli drives`), or nullopt when the folder is not one of them.
std::optional<std::u16string> DeviceOfListedMount(const std::u16string& folder) {
  std::u16string item = folder;
  if (item.empty() || item.back() != u'/') item += u'/';
  void* cursor = nullptr;
  if (!GetDriverList(&cursor)) return std::nullopt;
  char16_t name[kUndelTextBuffer];
  char16_t* nameBuffer = name;
  while (GetDriverName(&cursor, &nameBuffer)) {
    if (item != name) continue;
    char16_t device[kUndelTextBuffer] = {};
    char16_t fileSystem[kUndelFsNameBuffer] = {};
    char16_t* deviceBuffer = device;
    char16_t* fileSystemBuffer = fileSystem;
    uint64_t total = 0, freeToCaller = 0, freeBytes = 0;
    if (!GetDriverInfo(name, &deviceBuffer, &fileSystemBuffer, &total,
                       &freeToCaller, &freeBytes)) {
      return std::nullopt;
    }
    return std::u16string(device);
  }
  return std::nullopt;
}

}  // namespace

CheckedSource CheckSource(const std::string& source) {
  CheckedSource checked;
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) {
    checked.problem = std::strerror(errno);
    return checked;
  }
  std::optional<std::u16string> path = Utf8ToUtf16(source);
  if (!path) {
    checked.problem = "the path is not valid UTF-8";
    return checked;
  }
  if (S_ISDIR(info.st_mode)) {
    // A mount point listed by `drives` stands for the device mounted there.
    if (std::optional<std::u16string> device = DeviceOfListedMount(*path)) {
      checked.usable = true;
      checked.volumePath = std::move(*device);
      return checked;
    }
    checked.problem =
        "is a folder, not a block device or an image file (nor the mount "
        "point of a FAT or NTFS volume)";
    return checked;
  }
  if (!S_ISBLK(info.st_mode) && !S_ISREG(info.st_mode)) {
    checked.problem = "not a block device or an image file";
    return checked;
  }
  checked.usable = true;
  checked.volumePath = std::move(*path);
  return checked;
}

}  // namespace undel::cli
