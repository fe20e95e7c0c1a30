#include "engine/arena.h"

#include <cstdint>

namespace undel {

void* Arena::Allocate(size_t size, size_t alignment) {
  if (size == 0) size = 1;
  const size_t padding =
      (alignment - reinterpret_cast<uintptr_t>(cursor_) % alignment) % alignment;
  if (cursor_ == nullptr || padding > remaining_ ||
      size > remaining_ - padding) {
    // Oversized requests get a block of their own so that the current block
    // keeps serving small ones.
    const size_t blockSize =
        size > kBlockSize / 4 ? size + alignof(std::max_align_t) : kBlockSize;
    blocks_.push_back(std::make_unique<std::byte[]>(blockSize));
    bytesReserved_ += blockSize;
    std::byte* block = blocks_.back().get();
    if (size > kBlockSize / 4) return block;
    cursor_ = block;
    remaining_ = blockSize;
    return Allocate(size, alignment);
  }
  std::byte* result = cursor_ + padding;
  cursor_ = result + size;
  remaining_ -= padding + size;
  return result;  // blocks come zeroed and are never reused
}

void Arena::Release() {
  blocks_.clear();
  cursor_ = nullptr;
  remaining_ = 0;
  bytesReserved_ = 0;
}

}  // namespace undel
