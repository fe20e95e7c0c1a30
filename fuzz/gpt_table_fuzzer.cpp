// Feeds bytes to the GPT decoders: the input's first 512 bytes are the
// header block at LBA 1, the rest the entry array. A header that checks
// out must describe an array no larger than the cap, and every entry the
// array gives must end at or after its start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/drives/gpt_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::byte> input(
      reinterpret_cast<const std::byte*>(data), size);
  const size_t headerBytes = size < 512 ? size : 512;
  undel::drives::IsProtectiveMbr(input.first(headerBytes));
  const auto header = undel::drives::ParseGptHeader(input.first(headerBytes));
  if (!header) return 0;
  if (header->entryArrayBytes() > undel::drives::kMaxGptEntryArrayBytes) {
    std::abort();
  }
  const auto entries =
      undel::drives::ParseGptEntries(input.subspan(headerBytes), *header);
  if (!entries) return 0;
  for (const undel::drives::GptEntry& entry : *entries) {
    if (entry.lastLba < entry.firstLba || entry.number == 0 ||
        entry.number > header->entryCount) {
      std::abort();
    }
  }
  return 0;
}
