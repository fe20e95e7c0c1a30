// Volume paths that name a volume inside a whole disk or disk image:
//
//   SOURCE/partition-N    partition N of SOURCE's partition table (MBR
//                         primaries 1-4, logical partitions from 5; GPT the
//                         entry number), as Linux and fdisk number them
//   SOURCE/offset-BYTES   the volume that starts BYTES into SOURCE and runs
//                         to its end (one that no table lists)
//
// SOURCE is an image file or a block device. No real file can have such a
// path: nothing lies below a regular file or a device node. So the form is
// taken only when SOURCE itself is a regular file or a block device (and
// then the full path cannot exist); every other path names a file as it is.
#ifndef UNDELEX_ENGINE_DRIVES_PARTITION_PATH_H_
#define UNDELEX_ENGINE_DRIVES_PARTITION_PATH_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace undel::drives {

struct InnerVolumePath {
  enum class Kind { kPartition, kOffset };
  std::string sourcePath;  // the image file or block device
  Kind kind = Kind::kPartition;
  uint64_t value = 0;  // the partition number, or the offset in bytes
};

// The parts of `path` when it has one of the two forms and its source is a
// regular file or block device; nullopt for every other path. Numbers are
// plain decimal digits without leading zeros; partition numbers start at 1.
std::optional<InnerVolumePath> ParseInnerVolumePath(const std::string& path);

// "SOURCE/partition-N" and "SOURCE/offset-BYTES".
std::string PartitionPath(std::string_view sourcePath, uint32_t number);
std::string OffsetPath(std::string_view sourcePath, uint64_t offsetBytes);

// The bytes of a source that a volume path reads.
struct VolumeRegion {
  std::string sourcePath;
  uint64_t startBytes = 0;
  uint64_t lengthBytes = 0;
};

// Where the volume that an inner volume path names lies in its source, or
// an errno value: ENOENT when the source has no partition table or none of
// that number, ENXIO when the partition or the offset lies past the end of
// the source, EISDIR when the number names an extended partition (a
// container, not a volume). A partition that runs past the end of the
// source is cut to the part that is there.
struct RegionOrError {
  std::optional<VolumeRegion> region;
  int errorNumber = 0;
};
RegionOrError LocateInnerVolume(const InnerVolumePath& path,
                                uint64_t sourceBytes);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_PARTITION_PATH_H_
