// A sorted set of byte ranges of a source that were never read (a rescue
// map's unfinished blocks), with the look-ups the volume reader and the
// grading need. Both are binary searches, so a map of a badly damaged disk
// with many thousands of ranges costs little per read.
//
// Built once, then only read: safe for concurrent reads by several threads.
#ifndef UNDELEX_ENGINE_DRIVES_UNREADABLE_RANGES_H_
#define UNDELEX_ENGINE_DRIVES_UNREADABLE_RANGES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace undel::drives {

// Bytes [start, end).
struct ByteRange {
  uint64_t start = 0;
  uint64_t end = 0;
};

class UnreadableRanges {
 public:
  // Adds [start, end); ranges must come in ascending order. One that
  // touches or overlaps the last is merged into it; an empty one is
  // ignored.
  void Append(uint64_t start, uint64_t end);

  bool empty() const { return ranges_.empty(); }
  const std::vector<ByteRange>& ranges() const { return ranges_; }
  // Sum of the ranges' lengths.
  uint64_t TotalBytes() const;

  // Whether any byte of [start, start + length) lies in a range. A span
  // that would run past 2^64 is taken as reaching the end.
  bool Overlaps(uint64_t start, uint64_t length) const;

  // Of the `unitCount` units of `unitBytes` bytes from byte `start` (the
  // clusters of a run), how many hold at least one byte of a range.
  uint64_t CountTouchedUnits(uint64_t start, uint64_t unitBytes,
                             uint64_t unitCount) const;

 private:
  // Index of the first range that ends after `position`.
  size_t FirstEndingAfter(uint64_t position) const;

  std::vector<ByteRange> ranges_;
};

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_UNREADABLE_RANGES_H_
