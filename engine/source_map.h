// A rescue map tied to the source it describes: the unfinished ranges of a
// ddrescue map file (engine/drives/rescue_map.h), checked against the
// source's size, and the identity of that source, so that a reader applies
// them only to reads of that source (or of a partition of it).
#ifndef UNDELEX_ENGINE_SOURCE_MAP_H_
#define UNDELEX_ENGINE_SOURCE_MAP_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/drives/unreadable_ranges.h"
#include "engine/error_record.h"

namespace undel {

// What tells one source from another while both stay open: the device
// number of a block device, or the file system and inode of an image file.
struct SourceIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t sizeBytes = 0;  // 0 when it cannot be told
  // A block device or a regular file (an image): what a rescue copies from
  // or into. Anything else (a folder, a mount point) has no map.
  bool isDeviceOrFile = false;

  bool SameSourceAs(const SourceIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The identity and size of an open file descriptor's source; nullopt when
// fstat fails.
std::optional<SourceIdentity> IdentifyOpenSource(int fd);

struct SourceMap {
  SourceIdentity source;
  // Byte ranges of the whole source (not of a partition in it).
  drives::UnreadableRanges unfinished;
};

// The largest map file read: each block takes a line of about 30 bytes, so
// this holds millions of blocks, more than any rescue writes.
inline constexpr uint64_t kMaxRescueMapBytes = 256 << 20;

// Reads the map file at `mapPath` for the source that `volumePath` names
// (a device or image, or a partition path of one: the map then describes
// the whole source). nullptr when the source or the map cannot be read (the
// errno is recorded; EINVAL for a source that is no device or file), or the map
// does not parse or ends before the source does (recorded as kRescueMapBad with
// "line N: why").
std::shared_ptr<const SourceMap> LoadSourceMap(std::string_view volumePath,
                                               std::string_view mapPath,
                                               ErrorRecord& errors);

}  // namespace undel

#endif  // UNDELEX_ENGINE_SOURCE_MAP_H_
