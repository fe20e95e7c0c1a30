// The sink of a read in place: of the bytes a saver produces for a file,
// those of one window [offset, offset + buffer size) land in the caller's
// buffer; the producer passes over what lies before the window without
// reading it and ends once the window is full.
//
// One sink serves one read on one thread.
#ifndef UNDELEX_ENGINE_SAVE_RANGE_SINK_H_
#define UNDELEX_ENGINE_SAVE_RANGE_SINK_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/save/byte_sink.h"

namespace undel {

class RangeSink final : public ByteSink {
 public:
  // The window starts `offset` bytes into the file. An offset so large
  // that the window's end cannot be told has an empty window.
  RangeSink(uint64_t offset, std::span<std::byte> buffer);

  int Take(std::span<const std::byte> bytes) override;
  uint64_t Unneeded(uint64_t length) const override;
  void PassOver(uint64_t length) override;
  uint64_t Needed(uint64_t length) const override;
  bool Done() const override { return position_ >= end_; }

  // The bytes of the window filled so far, from its start: the producer
  // hands the file's bytes over in order, so the filled part has no gaps.
  uint64_t filled() const { return filled_; }

 private:
  std::span<std::byte> buffer_;
  uint64_t begin_;
  uint64_t end_;
  uint64_t position_ = 0;  // file offset of the next byte produced
  uint64_t filled_ = 0;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_RANGE_SINK_H_
