// Feeds text to the ddrescue map parser. A map that parses must give
// unfinished ranges that are sorted, apart from each other, non-empty and
// inside what its blocks cover; a refusal must name a line of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/drives/rescue_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const undel::drives::RescueMapParse parsed =
      undel::drives::ParseRescueMap(text);
  if (!parsed.map) {
    if (parsed.error.line == 0 || parsed.error.reason.empty()) std::abort();
    return 0;
  }
  uint64_t previousEnd = 0;
  bool first = true;
  for (const undel::drives::ByteRange& range :
       parsed.map->unfinished.ranges()) {
    if (range.end <= range.start || range.end > parsed.map->coveredBytes ||
        (!first && range.start <= previousEnd)) {
      std::abort();
    }
    previousEnd = range.end;
    first = false;
  }
  undel::drives::CheckMapCoversSource(*parsed.map, size);
  return 0;
}
