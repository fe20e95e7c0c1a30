#include "engine/drives/unreadable_ranges.h"

#include <algorithm>

namespace undel::drives {
namespace {

// start + length, or 2^64 - 1 when that does not fit: nothing lies past
// the last addressable byte, so the cap changes no answer.
uint64_t SaturatingEnd(uint64_t start, uint64_t length) {
  uint64_t end = 0;
  return __builtin_add_overflow(start, length, &end) ? UINT64_MAX : end;
}

}  // namespace

void UnreadableRanges::Append(uint64_t start, uint64_t end) {
  if (end <= start) return;
  if (!ranges_.empty() && start <= ranges_.back().end) {
    ranges_.back().end = std::max(ranges_.back().end, end);
    return;
  }
  ranges_.push_back(ByteRange{start, end});
}

uint64_t UnreadableRanges::TotalBytes() const {
  uint64_t total = 0;
  // The ranges are disjoint parts of a 64-bit space: the sum fits.
  for (const ByteRange& range : ranges_) total += range.end - range.start;
  return total;
}

size_t UnreadableRanges::FirstEndingAfter(uint64_t position) const {
  const auto found = std::upper_bound(
      ranges_.begin(), ranges_.end(), position,
      [](uint64_t at, const ByteRange& range) { return at < range.end; });
  return static_cast<size_t>(found - ranges_.begin());
}

bool UnreadableRanges::Overlaps(uint64_t start, uint64_t length) const {
  if (length == 0 || ranges_.empty()) return false;
  const size_t index = FirstEndingAfter(start);
  return index < ranges_.size() &&
         ranges_[index].start < SaturatingEnd(start, length);
}

uint64_t UnreadableRanges::CountTouchedUnits(uint64_t start, uint64_t unitBytes,
                                             uint64_t unitCount) const {
  if (unitBytes == 0 || unitCount == 0 || ranges_.empty()) return 0;
  uint64_t runBytes = 0;
  if (__builtin_mul_overflow(unitBytes, unitCount, &runBytes)) {
    runBytes = UINT64_MAX;
  }
  const uint64_t runEnd = SaturatingEnd(start, runBytes);
  uint64_t touched = 0;
  uint64_t countedUpTo = 0;  // units below this index are counted already
  for (size_t index = FirstEndingAfter(start);
       index < ranges_.size() && ranges_[index].start < runEnd; ++index) {
    const uint64_t from = std::max(ranges_[index].start, start) - start;
    const uint64_t to = std::min(ranges_[index].end, runEnd) - start;
    // `to` > `from` >= 0: the range overlaps the run.
    const uint64_t firstUnit = std::max(from / unitBytes, countedUpTo);
    const uint64_t endUnit = std::min((to - 1) / unitBytes + 1, unitCount);
    if (endUnit > firstUnit) touched += endUnit - firstUnit;
    countedUpTo = std::max(countedUpTo, endUnit);
  }
  return touched;
}

}  // namespace undel::drives
