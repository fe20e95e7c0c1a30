// The save step of `recover`: the engine's save of the selected files into
// the target, with its progress on standard error and Ctrl-C as a stop, and
// what the engine did with each file, gathered after each save.
#ifndef UNDELEX_CLI_RECOVER_SAVE_H_
#define UNDELEX_CLI_RECOVER_SAVE_H_

#include <string>
#include <vector>

#include "cli/recover_report.h"
#include "cli/recover_selection.h"
#include "cli/scan_kinds.h"
#include "cli/stop_signal.h"
#include "interfaces/records.h"

namespace undel::cli {

struct SaveRun {
  bool started = true;   // the engine started every save asked of it
  bool stopped = false;  // a stop was sent
  SaveTotals totals;
  std::vector<FileReport> reports;  // in tree order
};

// Saves `selection` into `folder` (the checked target, `target` as the
// user named it): the ticked files in one save when it is filtered, else
// each start on its own (every file below it with `all`, else the deleted
// ones) until a stop.
SaveRun SaveSelection(const RecoverSelection& selection, bool all,
                      const std::u16string& folder, const std::string& target,
                      ResultNode* root, FileSystem fileSystem,
                      const StopSignal& stop);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_RECOVER_SAVE_H_
