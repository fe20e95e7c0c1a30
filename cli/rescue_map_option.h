// `--map FILE` of the commands that scan: a GNU ddrescue map of SOURCE,
// handed to the engine before the scan, so that the bytes the rescue never
// copied read as unreadable instead of passing for data.
#ifndef UNDELEX_CLI_RESCUE_MAP_OPTION_H_
#define UNDELEX_CLI_RESCUE_MAP_OPTION_H_

#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace undel::cli {

// Adds --map to a subcommand.
void AddRescueMapOption(CLI::App& command, std::string& mapFile);

// Hands `mapFile` to the engine for scans of `volumePath` (an empty
// `mapFile` leaves the engine without a map). Nothing when the engine took
// it; otherwise why not: "disk.map: line 7: block does not start where the
// one before ended (...)", "disk.map: No such file or directory".
std::optional<std::string> UseRescueMap(const std::u16string& volumePath,
                                        const std::string& mapFile);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_RESCUE_MAP_OPTION_H_
