/*
 * Implements the recover subcommand. It scans the source, checks the target, then picks files by
 * start paths and filters and checks the target has room. It saves the selection, then prints a
 * report before any error. It returns 2 for usage problems (refused target, unknown path, bad
 * selection, no room). It returns 1 when the recovery did not start, was stopped, or wrote fewer
 * files than expected.
 */
#include "cli/recover_command.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <utility>

#include "cli/exit_status.h"
#include "cli/recover_report.h"
#include "cli/recover_room.h"
#include "cli/recover_save.h"
#include "cli/recover_selection.h"
#include "cli/rescue_map_option.h"
#include "cli/scanned_source.h"
#include "cli/stop_signal.h"
#include "cli/target_check.h"
#include "cli/text.h"
#include "interfaces/undelcore.h"

namespace undel::cli {

int RunRecoverCommand(const RecoverOptions& options) {
  // Unlike mount, the StopSignal lasts the whole function, and it is passed to SaveSelection as
  // well as to ScanSource, so Ctrl-C can stop the saving too.
  StopSignal stop;
  const ScannedSource scanned = ScanSource(options.source, options.selection,
                                           options.mapFile, options.kind, stop);
  if (scanned.exitStatus != kExitDone) return scanned.exitStatus;

  // The target: never on the scanned volume.
  const CheckedTarget target = CheckTarget(options.target);
  if (!target.usable) {
    PrintError(options.target, target.problem);
    return kExitUsage;
  }

  std::optional<std::vector<ResultNode*>> starts =
      FindStartItems(scanned.root, options.paths);
  // A nullopt from FindStartItems is a usage error.
  if (!starts) return kExitUsage;
  // Engine-wide settings, set before the selection and the save that use them.
  SetAutoRename(options.noRename ? 0 : 1);
  SetKeepTimes(options.noTimes ? 0 : 1);
  const std::optional<RecoverSelection> selection =
      SelectFiles(options, scanned.root, std::move(*starts));
  if (!selection) return kExitUsage;
  // When the target lacks room this stops before anything is written.
  if (!TargetHasRoom(options.target, target.folder, *selection)) {
    return kExitUsage;
  }

  const SaveRun run =
      SaveSelection(*selection, options.all, target.folder, options.target,
                    scanned.root, scanned.fileSystem, stop);

  RecoverSummary summary;
  summary.source = options.source;
  summary.target = options.target;
  summary.fileSystem = scanned.fileSystem;
  summary.kind = options.kind;
  EngineText errorText;
  // Read after the save, so it holds whatever error the engine recorded last, if any.
  GetLastEngineError(&summary.errorCode, errorText.slot());
  summary.errorText = errorText.utf8();
  summary.scanUnreadableSectors = scanned.unreadableSectors;
  summary.totals = run.totals;
  CountOutcomes(run.reports, summary);
  // Floored at zero so the unsigned count cannot wrap: 10 expected and 7 saved give 3 failed, and
  // 7 expected with 10 saved give 0.
  summary.failed = selection->expected > run.totals.filesSaved
                       ? selection->expected - run.totals.filesSaved
                       : 0;
  summary.stopped = run.stopped;
  // The run counts as a success only if it started, was not stopped and lost no file.
  summary.succeeded = run.started && !run.stopped && summary.failed == 0;
  PrintRecoverReport(run.reports, summary, options.json);
  // stdout is flushed before any message to stderr, so when both go to one terminal the report
  // comes before the error line.
  std::fflush(stdout);

  if (!run.started) {
    PrintError(options.target, "the engine did not start the recovery");
    return kExitFailed;
  }
  if (run.stopped) {
    PrintError(options.target, "recovery stopped");
    return kExitFailed;
  }
  if (summary.failed != 0) {
    // The engine keeps only its last error; without one, say what is known.
    PrintError(options.target,
               summary.errorText.empty()
                   ? fmt::format("{} of the files found were not written",
                                 summary.failed)
                   : summary.errorText);
    return kExitFailed;
  }
  return kExitDone;
}

void AddRecoverCommand(CLI::App& app, int& exitStatus) {
  struct Flags {
    RecoverOptions options;
    ScanKindFlags kinds;
    uint64_t minSize = 0;
  };
  auto flags = std::make_shared<Flags>();
  CLI::App* recover = app.add_subcommand(
      "recover",
      "Scan a volume and copy its deleted files (every file with --all) into "
      "a folder on another drive");
  recover
      ->add_option("SOURCE", flags->options.source,
                   "Block device or disk image file")
      ->required();
  AddSourceSelectionOptions(*recover, flags->options.selection);
  AddRescueMapOption(*recover, flags->options.mapFile);
  recover
      ->add_option("--to", flags->options.target,
                   "Folder to write into (not on the scanned volume)")
      ->required();
  AddScanKindFlags(*recover, flags->kinds);
  recover->add_flag("--all", flags->options.all,
                    "Recover live files too, not only the deleted ones");
  recover->add_option("--path", flags->options.paths,
                      "An item to recover (a folder with everything below "
                      "it), as the scan shows its path; may be repeated");
  recover->add_option("--mask", flags->options.mask,
                      "Only deleted files whose names match these masks, "
                      "e.g. \"*.doc|*.txt\"");
  // The option is kept so the callback can tell whether --min-size was given; options.minSize is
  // only set from it when it was.
  CLI::Option* minSize =
      recover->add_option("--min-size", flags->minSize,
                          "Only deleted files of at least this many bytes");
  recover->add_flag("--no-rename", flags->options.noRename,
                    "Replace existing files instead of writing report1.doc "
                    "beside report.doc");
  recover->add_flag("--no-times", flags->options.noTimes,
                    "Leave recovered files and folders the time of recovery "
                    "instead of the times the volume recorded");
  recover->add_flag("--json", flags->options.json,
                    "Print JSON Lines: one object per file written (its "
                    "listed path and the path written below DIR), then a "
                    "summary");
  // minSize is captured by value and flags by shared pointer, so both outlive this function for
  // the callback that parse runs later.
  recover->callback([flags, minSize, &exitStatus] {
    RecoverOptions options = flags->options;
    options.kind = flags->kinds.kind();
    if (minSize->count() != 0) options.minSize = flags->minSize;
    exitStatus = RunRecoverCommand(options);
  });
}

}  // namespace undel::cli
