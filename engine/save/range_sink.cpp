/*
 * Copies into the caller's buffer only the part of the produced file bytes that falls inside the
 * window, while position_ counts every byte produced or passed over. Unneeded and Needed let the
 * producer skip what precedes the window and size each piece to it.
 */
#include "engine/save/range_sink.h"

#include <algorithm>

namespace undel {

RangeSink::RangeSink(uint64_t offset, std::span<std::byte> buffer)
    : buffer_(buffer),
      begin_(offset),
      end_(offset > UINT64_MAX - buffer.size() ? offset
                                               : offset + buffer.size()) {}

int RangeSink::Take(std::span<const std::byte> bytes) {
  const uint64_t length = bytes.size();
  // The part of [position_, position_ + length) inside the window; the
  // producer never passes the file's size, so the sum cannot wrap.
  const uint64_t from = std::max(position_, begin_);
  const uint64_t to = std::min(position_ + length, end_);
  if (from < to) {
    // With a window [100, 150), position 80 and a 40-byte piece, from is 100 and to is 120: bytes
    // 20..39 of the piece land at buffer offsets 0..19, and filled becomes 20.
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(from - position_),
                to - from,
                buffer_.begin() + static_cast<ptrdiff_t>(from - begin_));
    filled_ = std::max(filled_, to - begin_);
  }
  position_ += length;
  return 0;
}

uint64_t RangeSink::Unneeded(uint64_t length) const {
  if (position_ >= end_) return length;
  if (position_ < begin_) return std::min(length, begin_ - position_);
  return 0;
}

void RangeSink::PassOver(uint64_t length) { position_ += length; }

uint64_t RangeSink::Needed(uint64_t length) const {
  const uint64_t from = std::max(position_, begin_);
  const uint64_t to = std::min(
      position_ > UINT64_MAX - length ? UINT64_MAX : position_ + length, end_);
  return from < to ? to - from : 0;
}

}  // namespace undel
