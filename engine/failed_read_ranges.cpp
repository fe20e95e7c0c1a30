#include "engine/failed_read_ranges.h"

#include <algorithm>
#include <iterator>

namespace undel {

void FailedReadRanges::Add(uint64_t start, uint64_t length,
                           uint32_t bytesPerSector, uint64_t limit) {
  if (length == 0 || bytesPerSector == 0) return;
  uint64_t end = start + std::min(length, UINT64_MAX - start);
  start -= start % bytesPerSector;
  // Round the end up to a whole sector unless that would wrap.
  const uint64_t partial = end % bytesPerSector;
  if (partial != 0 && end <= UINT64_MAX - (bytesPerSector - partial)) {
    end += bytesPerSector - partial;
  }
  end = std::min(end, limit);
  if (start >= end) return;

  std::lock_guard lock(mutex_);
  bytesPerSector_ = bytesPerSector;
  // Merge with every range that overlaps or touches [start, end).
  auto next = ends_.upper_bound(start);
  if (next != ends_.begin()) {
    auto before = std::prev(next);
    if (before->second >= start) next = before;
  }
  while (next != ends_.end() && next->first <= end) {
    start = std::min(start, next->first);
    end = std::max(end, next->second);
    totalBytes_ -= next->second - next->first;
    next = ends_.erase(next);
  }
  ends_.emplace(start, end);
  totalBytes_ += end - start;
}

uint64_t FailedReadRanges::TotalBytes() const {
  std::lock_guard lock(mutex_);
  return totalBytes_;
}

uint64_t FailedReadRanges::TotalSectors() const {
  std::lock_guard lock(mutex_);
  return (totalBytes_ + bytesPerSector_ - 1) / bytesPerSector_;
}

void FailedReadRanges::Clear() {
  std::lock_guard lock(mutex_);
  ends_.clear();
  totalBytes_ = 0;
}

}  // namespace undel
