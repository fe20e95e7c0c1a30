// A bump allocator for the records of one result tree.
//
// A scan of a large volume makes hundreds of thousands of nodes, entries,
// extents and names; taking them from large blocks keeps the scan fast and
// makes a clear a single release. Memory is returned only by Release();
// Reset() hands the first block out again without returning it, for callers
// that build and drop many small trees in a row (the fuzz targets).
// Not safe for concurrent use.
#ifndef UNDELEX_ENGINE_ARENA_H_
#define UNDELEX_ENGINE_ARENA_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace undel {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // Zeroed memory for `size` bytes aligned to `alignment` (a power of two no
  // larger than alignof(std::max_align_t)). Throws std::bad_alloc.
  void* Allocate(size_t size, size_t alignment = alignof(std::max_align_t));

  // A value-initialised (zeroed) record of a trivially copyable type.
  template <typename T>
  T* New() {
    static_assert(std::is_trivially_copyable_v<T>);
    // Packed records have an alignment of 1; 8 keeps their pointer fields
    // on natural boundaries without the padding of max_align_t.
    return new (Allocate(sizeof(T), std::max<size_t>(alignof(T), 8))) T();
  }

  // A zeroed array of `count` trivially copyable values.
  template <typename T>
  T* NewArray(size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return new (Allocate(sizeof(T) * count, alignof(T))) T[count]();
  }

  // Frees every block.
  void Release();
  // Forgets every record but keeps the first standard block for the next
  // ones; records handed out before are invalid afterwards.
  void Reset();

  size_t bytesReserved() const { return bytesReserved_; }

 private:
  static constexpr size_t kBlockSize = 1 << 20;

  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    size_t size = 0;
  };
  // Starts a new standard block and makes it the current one.
  void StartBlock(std::unique_ptr<std::byte[]> bytes);

  std::vector<Block> blocks_;
  std::byte* cursor_ = nullptr;
  size_t remaining_ = 0;
  size_t bytesReserved_ = 0;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_ARENA_H_
