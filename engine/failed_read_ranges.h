// The parts of a volume that a scan could not read, as a set of disjoint
// byte ranges. Overlapping and adjacent ranges merge, so a region read
// twice (by the quick scan and again by a deep pass) counts once, and a
// dead stretch of a failing disk stays one entry however many reads hit it.
//
// Safe for concurrent use; additions happen only on the failure path of a
// read, so the lock costs nothing on a healthy volume.
#ifndef UNDELEX_ENGINE_FAILED_READ_RANGES_H_
#define UNDELEX_ENGINE_FAILED_READ_RANGES_H_

#include <cstdint>
#include <map>
#include <mutex>

namespace undel {

class FailedReadRanges {
 public:
  // Adds [start, start + length), widened to whole sectors of
  // `bytesPerSector` and cut at `limit`, the byte size of
  // the volume as its file system describes it: what lies beyond it is not
  // part of the volume, however far a damaged field pointed. A range that
  // would wrap is cut at the top of the address space.
  void Add(uint64_t start, uint64_t length, uint32_t bytesPerSector,
           uint64_t limit);
  // Bytes covered by the ranges.
  uint64_t TotalBytes() const;
  // The same in sectors of the size the ranges were added with.
  uint64_t TotalSectors() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::map<uint64_t, uint64_t> ends_;  // start → end (exclusive), disjoint
  uint64_t totalBytes_ = 0;
  uint32_t bytesPerSector_ = 512;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_FAILED_READ_RANGES_H_
