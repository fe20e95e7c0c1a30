#include "engine/arena.h"

#include <cstdint>
#include <cstring>

namespace undel {

void Arena::StartBlock(std::unique_ptr<std::byte[]> bytes) {
  cursor_ = bytes.get();
  remaining_ = kBlockSize;
  blocks_.push_back(Block{std::move(bytes), kBlockSize});
}

void* Arena::Allocate(size_t size, size_t alignment) {
  if (size == 0) size = 1;
  const size_t padding =
      (alignment - reinterpret_cast<uintptr_t>(cursor_) % alignment) %
      alignment;
  if (cursor_ == nullptr || padding > remaining_ ||
      size > remaining_ - padding) {
    // Oversized requests get a block of their own so that the current block
    // keeps serving small ones.
    if (size > kBlockSize / 4) {
      const size_t blockSize = size + alignof(std::max_align_t);
      auto bytes = std::make_unique_for_overwrite<std::byte[]>(blockSize);
      std::byte* block = bytes.get();
      blocks_.push_back(Block{std::move(bytes), blockSize});
      bytesReserved_ += blockSize;
      std::memset(block, 0, size);
      return block;
    }
    StartBlock(std::make_unique_for_overwrite<std::byte[]>(kBlockSize));
    bytesReserved_ += kBlockSize;
    return Allocate(size, alignment);
  }
  std::byte* result = cursor_ + padding;
  cursor_ = result + size;
  remaining_ -= padding + size;
  // Blocks are not zeroed when they are made (most of a block may never be
  // used, and Reset() hands blocks out again): each record is zeroed as it
  // is handed out.
  std::memset(result, 0, size);
  return result;
}

void Arena::Release() {
  blocks_.clear();
  cursor_ = nullptr;
  remaining_ = 0;
  bytesReserved_ = 0;
}

void Arena::Reset() {
  auto standard =
      std::find_if(blocks_.begin(), blocks_.end(),
                   [](const Block& b) { return b.size == kBlockSize; });
  if (standard == blocks_.end()) {
    Release();
    return;
  }
  std::unique_ptr<std::byte[]> kept = std::move(standard->bytes);
  Release();
  StartBlock(std::move(kept));
  bytesReserved_ = kBlockSize;
}

}  // namespace undel
