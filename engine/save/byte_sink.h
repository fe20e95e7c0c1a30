// Where the bytes of a found file go as a saver produces them, first to
// last: a recovered file being written (FileSink), or the window of a read
// in place (RangeSink). The savers produce every file through a sink, so a
// read gives exactly the bytes a recovery writes.
#ifndef UNDELEX_ENGINE_SAVE_BYTE_SINK_H_
#define UNDELEX_ENGINE_SAVE_BYTE_SINK_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace undel {

class ByteSink {
 public:
  virtual ~ByteSink() = default;

  // Takes the next bytes of the file. Returns 0 or the errno of a failed
  // write.
  virtual int Take(std::span<const std::byte> bytes) = 0;
  // Of the next `length` bytes of the file, how many at the front the sink
  // has no use for: the producer passes over them (PassOver) without
  // reading them. 0 for a sink that takes the whole file.
  virtual uint64_t Unneeded(uint64_t /*length*/) const { return 0; }
  // Moves past `length` bytes the sink called unneeded.
  virtual void PassOver(uint64_t /*length*/) {}
  // How many of the next `length` bytes of the file the sink takes: what
  // counts of a run the producer could not read.
  virtual uint64_t Needed(uint64_t length) const { return length; }
  // True once the sink takes nothing more: the producer ends as if the
  // file were written.
  virtual bool Done() const { return false; }
  // The producer's polling point between pieces: true when it is to stop.
  virtual bool StopRequested() { return false; }
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_BYTE_SINK_H_
