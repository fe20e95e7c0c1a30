#include "engine/arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace undel {
namespace {

// Maps the pages of a new block in one call. Left to first touch, each 4 KiB
// page costs a fault of its own, and a large scan touches tens of thousands:
// about a tenth of its time. Kernels before 5.14 refuse the request, and
// the pages are then faulted in as they are touched.
void PrefaultPages(std::byte* block, size_t size) {
#ifdef MADV_POPULATE_WRITE
  const auto pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(block);
  // Whole pages inside the block only: the pages at its edges may be shared
  // with the allocator's bookkeeping.
  const uintptr_t first = (start + pageSize - 1) / pageSize * pageSize;
  const uintptr_t end = (start + size) / pageSize * pageSize;
  if (end > first) {
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
  }
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace

void Arena::StartBlock(std::unique_ptr<std::byte[]> bytes) {
  cursor_ = bytes.get();
  remaining_ = kBlockSize;
  blocks_.push_back(Block{std::move(bytes), kBlockSize});
}

void* Arena::Allocate(size_t size, size_t alignment) {
  if (size == 0) size = 1;
  // `alignment` is a power of two: the padding up to its next multiple is a
  // mask away (a division here cost more than the rest of the call).
  const size_t padding =
      (alignment - (reinterpret_cast<uintptr_t>(cursor_) & (alignment - 1))) &
      (alignment - 1);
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
    auto bytes = std::make_unique_for_overwrite<std::byte[]>(kBlockSize);
    PrefaultPages(bytes.get(), kBlockSize);
    StartBlock(std::move(bytes));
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
