// The SOURCE argument of the commands that read a volume: checked before the
// engine sees it.
#ifndef UNDELEX_CLI_SOURCE_CHECK_H_
#define UNDELEX_CLI_SOURCE_CHECK_H_

#include <string>

namespace undel::cli {

struct CheckedSource {
  bool usable = false;
  std::u16string volumePath;  // the path for the engine, when usable
  std::string problem;        // why not, when not usable
};

// A source is usable when it exists, is a block device, a regular file (an
// image) or a mount point that the drive list holds (the device mounted
// there is scanned), and its path is valid UTF-8 (the engine takes UTF-16 paths; a
// path that does not convert would name another file).
CheckedSource CheckSource(const std::string& source);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_SOURCE_CHECK_H_
