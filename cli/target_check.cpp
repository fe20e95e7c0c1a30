/*
 * Turns the user's target path into the engine's UTF-16 form, refusing it when it is not valid
 * UTF-8 or when the engine places it on the scanned volume.
 */
#include "cli/target_check.h"

#include <optional>

#include "cli/text.h"
#include "interfaces/undelcore.h"

namespace undel::cli {

CheckedTarget CheckTarget(const std::string& target) {
  CheckedTarget checked;
  std::optional<std::u16string> folder = Utf8ToUtf16(target);
  if (!folder) {
    checked.problem = "the path is not valid UTF-8";
    return checked;
  }
  // Any nonzero answer counts as a refusal, and `folder` then stays empty.
  if (CheckCurrentDriver(folder->c_str()) != 0) {
    checked.problem =
        "the target folder lies on the scanned volume; recover to a folder "
        "on another drive, or the recovered files could overwrite the "
        "deleted files still to be recovered";
    return checked;
  }
  checked.usable = true;
  checked.folder = std::move(*folder);
  return checked;
}

}  // namespace undel::cli
