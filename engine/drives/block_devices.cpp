/*
 * Lists the block devices named in a /proc/partitions-style file and answers questions about one
 * device number from sysfs and libblkid. ListBlockDevices reads the list line by line, drops the
 * left-out kinds, and resolves each name to a /dev node whose device number matches, asking
 * libblkid through DevicePathOf when /dev/<name> does not match. The other lookups all start from
 * SysfsFolder, so they take only a dev_t and need no path. Every failure to read or parse ends in
 * an empty answer, never an error.
 */
#include "engine/drives/block_devices.h"

#include <blkid/blkid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

namespace undel::drives {
namespace {

// Device numbers of the kinds left out of the list (linux/major.h).
constexpr unsigned kRamDiskMajor = 1;
constexpr unsigned kScsiCdRomMajor = 11;

// The "sr" prefix catches optical drives whatever major number they carry, and "ram" catches RAM
// disks named so under another major.
bool IsLeftOut(unsigned major, std::string_view name) {
  // zram has a major number of its own chosen at load time; its name tells.
  return major == kRamDiskMajor || major == kScsiCdRomMajor ||
         name.starts_with("ram") || name.starts_with("zram") ||
         name.starts_with("sr");
}

// Device 8:17 gives "/sys/dev/block/8:17", the folder sysfs keeps for that number.
std::string SysfsFolder(dev_t device) {
  return "/sys/dev/block/" + std::to_string(major(device)) + ":" +
         std::to_string(minor(device));
}

// A /dev name that is missing, is not a block node, or is the node of another device fails, so the
// caller looks the path up by number instead.
bool IsBlockDeviceNode(const std::string& path, dev_t device) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode) &&
         info.st_rdev == device;
}

// A sysfs "major:minor" text.
std::optional<dev_t> ParseDeviceNumber(const std::string& text) {
  unsigned majorNumber = 0;
  unsigned minorNumber = 0;
  char separator = 0;
  std::istringstream in(text);
  // "8:17" parses; "8 17" fails, since the separator read is then '1'; anything after the minor
  // number is ignored.
  if (!(in >> majorNumber >> separator >> minorNumber) || separator != ':') {
    return std::nullopt;
  }
  return makedev(majorNumber, minorNumber);
}

std::optional<std::string> ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  // A missing, unreadable or empty file gives nullopt; getline drops the newline.
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

}  // namespace

std::vector<BlockDevice> ListBlockDevices(const char* partitionsPath) {
  std::vector<BlockDevice> devices;
  std::ifstream in(partitionsPath);
  std::string line;
  while (std::getline(in, line)) {
    // "major minor #blocks name"; the header and the blank line after it
    // do not parse.
    std::istringstream fields(line);
    unsigned majorNumber = 0;
    unsigned minorNumber = 0;
    unsigned long long blocks = 0;
    std::string name;
    // Lines with fewer than four fields, or non-numeric numbers, are skipped.
    if (!(fields >> majorNumber >> minorNumber >> blocks >> name)) continue;
    if (IsLeftOut(majorNumber, name)) continue;
    const dev_t device = makedev(majorNumber, minorNumber);
    // The kernel writes '/' in a device name as '!' (cciss!c0d0).
    std::replace(name.begin(), name.end(), '!', '/');
    std::string path = "/dev/" + name;
    if (!IsBlockDeviceNode(path, device)) {
      std::optional<std::string> found = DevicePathOf(device);
      // A device with neither a matching /dev node nor a libblkid name is not listed.
      if (!found) continue;
      path = std::move(*found);
    }
    devices.push_back(BlockDevice{std::move(path), device});
  }
  return devices;
}

std::optional<std::string> DevicePathOf(dev_t device) {
  // libblkid hands back a heap string; the unique_ptr frees it with std::free on every return
  // path.
  std::unique_ptr<char, decltype(&std::free)> name(
      blkid_devno_to_devname(device), &std::free);
  if (!name) return std::nullopt;
  return std::string(name.get());
}

std::optional<std::string> LoopBackingFile(dev_t device) {
  std::optional<std::string> file =
      ReadFirstLine(SysfsFolder(device) + "/loop/backing_file");
  // An empty first line is answered like a missing file.
  if (!file || file->empty()) return std::nullopt;
  return file;
}

bool HasKernelPartitions(dev_t device) {
  std::error_code error;
  // An error opening or advancing the folder ends the loop quietly, so an unreadable folder
  // answers false.
  for (std::filesystem::directory_iterator entry(SysfsFolder(device), error);
       !error && entry != std::filesystem::directory_iterator();
       entry.increment(error)) {
    std::error_code ignored;
    if (std::filesystem::exists(entry->path() / "partition", ignored)) {
      return true;
    }
  }
  return false;
}

std::vector<dev_t> UnderlyingDevices(dev_t device) {
  std::vector<dev_t> found;
  std::error_code error;
  // A device without a slaves folder gives an empty list; entries whose dev file is missing or
  // does not parse are skipped.
  for (std::filesystem::directory_iterator slave(
           SysfsFolder(device) + "/slaves", error);
       !error && slave != std::filesystem::directory_iterator();
       slave.increment(error)) {
    const std::optional<std::string> number =
        ReadFirstLine((slave->path() / "dev").string());
    if (!number) continue;
    if (const std::optional<dev_t> parsed = ParseDeviceNumber(*number)) {
      found.push_back(*parsed);
    }
  }
  return found;
}

}  // namespace undel::drives
