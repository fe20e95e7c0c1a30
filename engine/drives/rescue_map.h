// GNU ddrescue's map file (called "logfile" before ddrescue 1.20): which
// byte ranges of the source a rescue copied into its image, and which it
// never read.
//
// The text is a status line ("current_pos current_status [current_pass]")
// and then one line per block, "pos size status", the blocks in order,
// contiguous and starting at byte 0. '#' at the start of a line or after
// whitespace begins a comment that runs to the end of the line. ddrescue
// writes numbers as 0x-prefixed hexadecimal; its reader takes decimal and
// 0-prefixed octal as well, and so does this one. A block's status is '?'
// (never tried), '*' (not trimmed), '/' (not scraped), '-' (bad sector) or
// '+' (finished): only '+' bytes of the image hold what the source held.
//
// The parser does no I/O: it takes the text and gives the ranges or the
// line that it refused and why.
#ifndef UNDELEX_ENGINE_DRIVES_RESCUE_MAP_H_
#define UNDELEX_ENGINE_DRIVES_RESCUE_MAP_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/drives/unreadable_ranges.h"

namespace undel::drives {

// Why a map was refused: the 1-based line number and the reason.
struct RescueMapError {
  size_t line = 0;
  std::string reason;

  // "line 7: block does not start where the one before ended"
  std::string Describe() const;
};

struct RescueMap {
  // The bytes of every block whose status is not '+', merged.
  UnreadableRanges unfinished;
  // Where the last block ends: the map says nothing of bytes from here on.
  uint64_t coveredBytes = 0;
  // The line of the last block (of the status line when there is none):
  // the line a coverage refusal names.
  size_t lastLine = 0;
};

struct RescueMapParse {
  std::optional<RescueMap> map;  // set when the text parsed
  RescueMapError error;          // why not, when it did not
};

// Parses a map's text. Refuses a missing or malformed status line, a block
// line that is not three fields, a number that is not a non-negative
// integer or does not fit 64 bits, a block of size 0, a first block that
// does not start at 0, a block that does not start where the one before
// ended, a block whose end does not fit 64 bits, and an unknown status
// character.
RescueMapParse ParseRescueMap(std::string_view text);

// A map must say something of every byte of the source: one that ends
// before `sourceBytes` is refused, naming its last line. A map that runs
// past the end is accepted (the image is shorter than the disk when the
// rescue stopped before writing its end). nullopt when it covers the
// source.
std::optional<RescueMapError> CheckMapCoversSource(const RescueMap& map,
                                                   uint64_t sourceBytes);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_RESCUE_MAP_H_
