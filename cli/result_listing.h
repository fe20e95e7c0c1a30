// Lists a scan's results through a ScanOutput, on several threads for a
// large tree: each walks the whole tree and formats its share of the items
// into memory, and the shares go out in the order of the walk, so the
// output is the same byte for byte as one thread's.
#ifndef UNDELEX_CLI_RESULT_LISTING_H_
#define UNDELEX_CLI_RESULT_LISTING_H_

#include <cstdint>

#include "cli/engine_scan.h"
#include "cli/result_walk.h"
#include "cli/scan_output.h"

namespace undel::cli {

// How a listing is split between threads.
struct ListingSplit {
  unsigned parts = 0;  // threads; 0: one per processor, at most 4
  // Items a part formats before the next part's turn: enough that handing
  // them over costs nothing, few enough that no part waits long for its turn.
  uint64_t runItems = 2048;
};

// Hands every item WalkResults visits, with its facts, to `output` in the
// walk's order and returns the walk's counts. The tree must not change while
// it runs (the engine's tree exports only read a finished tree).
WalkCounts ListResults(const ResultNode* root, Selection selection,
                       FileSystem fileSystem, ScanOutput& output,
                       const ListingSplit& split = {});

}  // namespace undel::cli

#endif  // UNDELEX_CLI_RESULT_LISTING_H_
