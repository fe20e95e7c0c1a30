// The SOURCE argument of the commands that read a volume: checked before the
// engine sees it.
#ifndef UNDELEX_CLI_SOURCE_CHECK_H_
#define UNDELEX_CLI_SOURCE_CHECK_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace undel::cli {

// Which volume of a whole disk or disk image SOURCE means: --partition N
// (the number `drives` shows) or --offset BYTES (a volume that no table
// lists); neither for a SOURCE that is a volume itself.
struct SourceSelection {
  std::optional<uint32_t> partition;
  std::optional<uint64_t> offset;
};

// Why a block device or image file that the user may not open is refused.
inline constexpr std::string_view kNeedsAdministratorRights =
    "cannot be read without administrator rights; run undelex-cli with sudo";

struct CheckedSource {
  bool usable = false;
  std::u16string volumePath;  // the path for the engine, when usable
  std::string problem;        // why not, when not usable
};

// A source is usable when it exists, is a block device, a regular file (an
// image) or a mount point that the drive list holds (the device mounted
// there is scanned), and its path is valid UTF-8 (the engine takes UTF-16
// paths; a path that does not convert would name another file). A partition
// path ("disk.img/partition-2", as `drives --json` gives it) is usable as
// it is. A source the user may not open for reading is refused, saying that
// it needs administrator rights when the refusal is for lack of permission.
// With a selection, SOURCE must be a block device or an image file and the
// volume path names the partition or offset in it; a partition number that
// the table does not hold as a volume is refused with the list of the
// partitions there are. Without one, a whole disk with a partition table is
// refused with what its table holds.
CheckedSource CheckSource(const std::string& source,
                          const SourceSelection& selection = {});

// How the results name the volume: SOURCE, or "disk.img, partition 2",
// "disk.img, offset 1048576".
std::string SourceCaption(const std::string& source,
                          const SourceSelection& selection);

// Adds --partition and --offset (mutually exclusive) to a subcommand.
void AddSourceSelectionOptions(CLI::App& command, SourceSelection& selection);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_SOURCE_CHECK_H_
