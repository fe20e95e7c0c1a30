/*
 * Asks the engine's GetSaveSize before any save. A filtered selection gets one estimate for all
 * ticked files; otherwise each start is estimated and the estimates are added up. The total is
 * printed when the volume lacks room.
 */
#include "cli/recover_room.h"

#include <fmt/format.h>

#include <cstdint>

#include "cli/scanned_source.h"
#include "display/format_size.h"
#include "interfaces/undelcore.h"

namespace undel::cli {

bool TargetHasRoom(const std::string& target, const std::u16string& folder,
                   const RecoverSelection& selection) {
  uint64_t estimate = 0;
  bool fits = true;
  if (selection.filtered) {
    // The ticked files, wherever they are.
    fits = GetSaveSize(folder.c_str(), nullptr, &estimate) != 0;
  } else {
    for (ResultNode* start : selection.starts) {
      uint64_t part = 0;
      // The call comes before `&& fits`, so every start still adds its part to the estimate after
      // one has failed.
      fits = GetSaveSize(folder.c_str(), start, &part) != 0 && fits;
      estimate += part;
    }
  }
  if (!fits) {
    PrintError(target,
               fmt::format("the target's volume has no room for the {} to "
                           "recover (or cannot hold a file that large)",
                           display::FormatSize(estimate, false)));
  }
  return fits;
}

}  // namespace undel::cli
