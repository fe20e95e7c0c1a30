/*
 * Adds --map to a subcommand and hands the map to the engine with SetSourceMap. An empty path
 * clears any map for the volume; a refused map is reported with the engine's last error text.
 */
#include "cli/rescue_map_option.h"

#include <CLI/CLI.hpp>

#include "cli/text.h"
#include "interfaces/undelcore.h"

namespace undel::cli {

void AddRescueMapOption(CLI::App& command, std::string& mapFile) {
  CLI::Option* map = command.add_option(
      "--map", mapFile,
      "GNU ddrescue map (mapfile) of SOURCE: the bytes of every block not "
      "marked finished ('+') count as unreadable; a map that does not parse "
      "or ends before SOURCE does is refused with its line");
  map->type_name("FILE");
}

std::optional<std::string> UseRescueMap(const std::u16string& volumePath,
                                        const std::string& mapFile) {
  if (mapFile.empty()) {
    SetSourceMap(volumePath.c_str(), nullptr);
    return std::nullopt;
  }
  const std::optional<std::u16string> wideMap = Utf8ToUtf16(mapFile);
  if (!wideMap) return mapFile + ": the path is not valid UTF-8";
  // A non-zero result means the engine took the map. Otherwise the reason comes from
  // GetLastEngineError, prefixed with the map's path.
  if (SetSourceMap(volumePath.c_str(), wideMap->c_str()) != 0) {
    return std::nullopt;
  }
  EngineText why;
  int32_t code = 0;
  GetLastEngineError(&code, why.slot());
  return mapFile + ": " + why.utf8();
}

}  // namespace undel::cli
