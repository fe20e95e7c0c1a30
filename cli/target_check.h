// The target folder of a recovery: checked before anything is written.
#ifndef UNDELEX_CLI_TARGET_CHECK_H_
#define UNDELEX_CLI_TARGET_CHECK_H_

#include <string>

namespace undel::cli {

struct CheckedTarget {
  bool usable = false;
  std::u16string folder;  // the path for the engine, when usable
  std::string problem;    // why not, when not usable
};

// A target is refused when it lies on the volume whose scan results are
// loaded (the engine's CheckCurrentDriver: also through a symlink, a bind
// mount or a mount of the scanned image), since the recovered files would
// overwrite the deleted files still to be read; and when its path is not
// valid UTF-8 (the engine takes UTF-16 paths). A refusal ends `recover`
// with kExitUsage.
CheckedTarget CheckTarget(const std::string& target);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_TARGET_CHECK_H_
