// Feeds directory bytes to the exFAT entry set decoder, from the first entry
// on: File, Stream Extension and File Name entries, live or deleted, cut
// anywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/exfat/entry_set.h"
#include "engine/exfat/exfat_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace undel::exfat;
  const std::span<const std::byte> input(
      reinterpret_cast<const std::byte*>(data), size);
  const EntrySetResult result = DecodeEntrySet(input);
  if (result.kind == EntrySetResult::Kind::kParsed) {
    const EntrySet& set = result.set;
    // A set never takes more than the bytes given, nor a name more than the
    // format allows; its valid length never passes its size.
    if (set.entryCount * kDirEntrySize > size || set.entryCount < 3) {
      std::abort();
    }
    if (set.name.empty() || set.name.size() > kMaxNameLength) std::abort();
    if (set.validDataLength > set.dataLength) std::abort();
    (void)FileTimeOf(set.created);
    (void)FileTimeOf(set.modified);
    (void)FileTimeOf(set.accessed);
  }
  return 0;
}
