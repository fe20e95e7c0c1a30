// Damaged copies of a volume image, made from a fixed seed: flipped bytes
// in the boot sector and the file-system structures, boundary values
// written into the fields that hold lengths, offsets and counts, zeroed
// ranges and truncation. The same image, seed and copy number always give
// the same copy, so a copy that fails can be made again from its number.
#ifndef UNDELEX_TESTS_DAMAGED_COPIES_H_
#define UNDELEX_TESTS_DAMAGED_COPIES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace undel::testing {

// A field of an on-disk structure: its byte offset in the image, its width
// in bytes (1, 2, 4 or 8) and what it is, for the report of a failing copy.
struct ImageField {
  uint64_t offset = 0;
  uint32_t width = 0;
  std::string name;
};

// A byte range of the image that holds structures worth damaging.
struct ImageRegion {
  uint64_t offset = 0;
  uint64_t length = 0;
  std::string name;
};

// Where an image keeps its structures, found by reading it the way the
// format documents (not through the engine under test).
struct ImageLayout {
  std::vector<ImageField> fields;
  std::vector<ImageRegion> regions;
};

// The layout of an NTFS image: boot sector fields, and the header, attribute
// and run-list fields of the first records of $MFT.
ImageLayout NtfsLayout(const std::vector<uint8_t>& image);
// The layout of a FAT12/16/32 image: boot sector fields, the FATs, and the
// entries of the root folder and of the folders it holds.
ImageLayout FatLayout(const std::vector<uint8_t>& image);

// One damaged copy: its bytes and a line per change made.
struct DamagedCopy {
  std::vector<uint8_t> bytes;
  std::vector<std::string> changes;
};

// Copy number `number` of `image` with the changes drawn from `seed` and
// `number`: one to three of the kinds above.
DamagedCopy MakeDamagedCopy(const std::vector<uint8_t>& image,
                            const ImageLayout& layout, uint64_t seed,
                            uint64_t number);

// The values written into fields: the boundaries of each width.
const std::vector<uint64_t>& BoundaryValues();

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_DAMAGED_COPIES_H_
