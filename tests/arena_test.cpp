/*
 * Checks the Arena allocator by what it hands out: zeroed, aligned, distinct blocks; an 8 MiB
 * request beside small ones; refusal of an array count whose byte size overflows; and Reset
 * keeping one block while handing out zeroed memory again.
 */
#include "engine/arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

namespace undel {
namespace {

TEST(Arena, HandsOutZeroedAlignedDisjointMemory) {
  Arena arena;
  std::set<uintptr_t> seen;
  for (int i = 0; i < 100000; ++i) {
    // Sizes run from 24 to 63 bytes, so only the first 24 bytes, present in every block, are
    // checked for zero.
    auto* block = static_cast<uint8_t*>(arena.Allocate(24 + i % 40, 8));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    for (int j = 0; j < 24; ++j) ASSERT_EQ(block[j], 0);
    block[0] = 0xFF;
    ASSERT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(block)).second);
  }
}

TEST(Arena, OversizedRequestGetsItsOwnBlock) {
  Arena arena;
  auto* big = static_cast<uint8_t*>(arena.Allocate(8 << 20));
  big[(8 << 20) - 1] = 1;
  auto* small = static_cast<uint8_t*>(arena.Allocate(16));
  EXPECT_EQ(small[0], 0);
  arena.Release();
  EXPECT_EQ(arena.bytesReserved(), 0u);
}

TEST(Arena, ArrayCountThatWouldOverflowIsRefused) {
  Arena arena;
  // SIZE_MAX / 4 elements of 8 bytes need about twice SIZE_MAX bytes, so the byte count would
  // wrap; the arena must throw instead.
  EXPECT_THROW(arena.NewArray<uint64_t>(SIZE_MAX / 4), std::bad_alloc);
}

TEST(Arena, ResetHandsOutZeroedMemoryAgainAndKeepsOneBlock) {
  Arena arena;
  for (int i = 0; i < 1000; ++i) {
    auto* block = static_cast<uint8_t*>(arena.Allocate(4096));
    std::fill(block, block + 4096, uint8_t{0xAB});
  }
  arena.Allocate(8 << 20);
  arena.Reset();
  // After Reset, exactly 1 MiB stays reserved: one block is kept and the 8 MiB one is given back.
  EXPECT_EQ(arena.bytesReserved(), size_t{1} << 20);
  for (int i = 0; i < 1000; ++i) {
    auto* block = static_cast<uint8_t*>(arena.Allocate(4096));
    for (int j = 0; j < 4096; j += 97) ASSERT_EQ(block[j], 0) << i << " " << j;
  }
}

}  // namespace
}  // namespace undel
