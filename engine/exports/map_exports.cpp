// The rescue map export: a ddrescue map file for the scans that follow.
// No exception leaves an export.
#include <memory>

#include "engine/engine.h"
#include "engine/exports/export_guard.h"
#include "engine/source_map.h"
#include "engine/text.h"
#include "interfaces/undelcore.h"

extern "C" {

uint8_t SetSourceMap(const char16_t* volumePath, const char16_t* mapFile) {
  return undel::Guarded([&] {
    undel::Engine& engine = undel::TheEngine();
    const std::u16string_view map = undel::FromCaller(mapFile);
    if (map.empty()) {
      engine.SetSourceMap(nullptr);
      return true;
    }
    std::shared_ptr<const undel::SourceMap> loaded =
        undel::LoadSourceMap(undel::ToUtf8(undel::FromCaller(volumePath)),
                             undel::ToUtf8(map), engine.errors());
    // A refused map leaves none in place: scanning as if every byte had
    // been read is what the caller chose not to do.
    engine.SetSourceMap(loaded);
    return loaded != nullptr;
  });
}

}  // extern "C"
