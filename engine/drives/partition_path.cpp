/*
 * Turns "SOURCE/partition-N" and "SOURCE/offset-BYTES" names into their parts and back, and maps a
 * parsed name to the byte range it reads. Parsing checks the name's form and that SOURCE is a
 * regular file or block device. LocateInnerVolume then needs the source's size from the caller,
 * and for partitions reads the table through ReadPartitionTable. Failures come back as errno
 * values in RegionOrError.
 */
#include "engine/drives/partition_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <limits>

#include "engine/drives/partition_table.h"

namespace undel::drives {
namespace {

constexpr std::string_view kPartitionPrefix = "partition-";
constexpr std::string_view kOffsetPrefix = "offset-";

// Plain decimal digits without a sign or leading zeros, so that each volume
// has exactly one name.
std::optional<uint64_t> ParseDecimal(std::string_view digits) {
  // "" and "007" are refused, so only "7" names partition 7.
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) {
    return std::nullopt;
  }
  // Every character must be a decimal digit; "1a" or "-1" is refused here.
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
  }
  uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;  // too large for 64 bits
  }
  return value;
}

bool IsImageOrDevice(const std::string& path) {
  struct stat info {};
  // stat follows symlinks, so a link to an image or a device also counts as a source.
  return ::stat(path.c_str(), &info) == 0 &&
         (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode));
}

}  // namespace

std::optional<InnerVolumePath> ParseInnerVolumePath(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A name directly below the root, such as "/partition-1", has no source part to check, so it is
  // refused.
  if (slash == std::string::npos || slash == 0) return std::nullopt;
  const std::string_view name = std::string_view(path).substr(slash + 1);
  InnerVolumePath parsed;
  std::optional<uint64_t> value;
  if (name.starts_with(kPartitionPrefix)) {
    parsed.kind = InnerVolumePath::Kind::kPartition;
    value = ParseDecimal(name.substr(kPartitionPrefix.size()));
    // Partition 0 is refused because numbering starts at 1, and numbers above 32 bits cannot match
    // a PartitionEntry number.
    if (value &&
        (*value == 0 || *value > std::numeric_limits<uint32_t>::max())) {
      return std::nullopt;
    }
  } else if (name.starts_with(kOffsetPrefix)) {
    parsed.kind = InnerVolumePath::Kind::kOffset;
    value = ParseDecimal(name.substr(kOffsetPrefix.size()));
  }
  // A name with neither prefix leaves value empty and ends here.
  if (!value) return std::nullopt;
  parsed.value = *value;
  parsed.sourcePath = path.substr(0, slash);
  // The stat comes last, so paths whose names do not match never reach the file system; a source
  // that is a folder means the full path names a real file.
  if (!IsImageOrDevice(parsed.sourcePath)) return std::nullopt;
  return parsed;
}

std::string PartitionPath(std::string_view sourcePath, uint32_t number) {
  return std::string(sourcePath) + "/" + std::string(kPartitionPrefix) +
         std::to_string(number);
}

std::string OffsetPath(std::string_view sourcePath, uint64_t offsetBytes) {
  return std::string(sourcePath) + "/" + std::string(kOffsetPrefix) +
         std::to_string(offsetBytes);
}

RegionOrError LocateInnerVolume(const InnerVolumePath& path,
                                uint64_t sourceBytes) {
  RegionOrError located;
  if (path.kind == InnerVolumePath::Kind::kOffset) {
    // An offset equal to the size would give an empty volume: offset 1000 in a 1000-byte source is
    // ENXIO, offset 999 gives 1 byte.
    if (path.value >= sourceBytes) {
      located.errorNumber = ENXIO;
      return located;
    }
    located.region =
        VolumeRegion{path.sourcePath, path.value, sourceBytes - path.value};
    return located;
  }
  const std::optional<PartitionTable> table =
      ReadPartitionTable(path.sourcePath);
  const PartitionEntry* entry =
      table ? table->Find(static_cast<uint32_t>(path.value)) : nullptr;
  if (entry == nullptr) {
    located.errorNumber = ENOENT;
    return located;
  }
  if (entry->state == PartitionState::kContainer) {
    located.errorNumber = EISDIR;
    return located;
  }
  // The table was read through libblkid's own descriptor; the size the
  // caller measured on its descriptor bounds what it may read.
  if (!entry->offered() || entry->startBytes >= sourceBytes) {
    located.errorNumber = ENXIO;
    return located;
  }
  // The region is clamped to the caller's size: a partition starting at 1 MiB with 10 MiB on a 5
  // MiB source reads 4 MiB.
  const uint64_t room = sourceBytes - entry->startBytes;
  located.region =
      VolumeRegion{path.sourcePath, entry->startBytes,
                   entry->lengthBytes < room ? entry->lengthBytes : room};
  return located;
}

}  // namespace undel::drives
