// Feeds the stored bytes of one compression unit to the LZNT1 decoder. The
// first byte picks the unit's size (1 to 16 chunks), so that short units,
// where chunks run past the end, are covered too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ntfs/lznt1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunks = data[0] % 16 + 1;
  std::vector<std::byte> unit(chunks * undel::ntfs::kLznt1ChunkBytes);
  const auto stored = std::as_bytes(std::span(data + 1, size - 1));
  (void)undel::ntfs::DecompressLznt1Unit(stored, unit);
  return 0;
}
