/*
 * Runs the scan subcommand: SOURCE is checked, the rescue map handed over, the volume scanned with
 * a progress line and a stop signal, and the items found are then listed with a summary on
 * standard output, as text or as JSON Lines. The listing and summary are written before the exit
 * status is decided, so a scan that failed partway still shows what it found. Errors go to
 * standard error through PrintError. AddScanCommand binds the parsed flags to a shared struct that
 * the subcommand's callback turns into ScanOptions.
 */
#include "cli/scan_command.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/engine_scan.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "cli/progress.h"
#include "cli/rescue_map_option.h"
#include "cli/result_listing.h"
#include "cli/source_check.h"
#include "cli/stop_signal.h"
#include "cli/text.h"
#include "cli/text_output.h"
#include "display/item_format.h"
#include "interfaces/undelcore.h"

namespace undel::cli {
namespace {

void PrintError(const std::string& source, std::string_view text) {
  // Buffered listing lines are flushed first, so an error message does not appear before output
  // that was already written when both streams reach the same terminal.
  std::fflush(stdout);
  fmt::print(stderr, "undelex-cli: {}: {}\n", WithoutControlCharacters(source),
             WithoutControlCharacters(text));
}

}  // namespace

int RunScanCommand(const ScanOptions& options) {
  const CheckedSource source = CheckSource(options.source, options.selection);
  if (!source.usable) {
    PrintError(options.source, source.problem);
    return kExitUsage;
  }
  if (const std::optional<std::string> refused =
          UseRescueMap(source.volumePath, options.mapFile)) {
    PrintError(options.source, *refused);
    return kExitUsage;
  }

  ScanOutcome outcome;
  {
    // The progress line and the stop signal live only in this block. StopSignal's destructor
    // restores the previous handlers and signal mask here, before any results are printed, so a
    // Ctrl-C during the listing acts as it did before the scan.
    ProgressLine progress(stderr);
    StopSignal stop;
    // The root of the results is named after the source, as the console
    // names it after the drive.
    outcome = ScanVolume(options.kind, source.volumePath, source.volumePath,
                         stop, progress);
  }

  // Both outputs implement ScanOutput, so everything below writes through the interface and never
  // depends on --json again.
  std::unique_ptr<ScanOutput> output;
  if (options.json) {
    output = std::make_unique<JsonLinesOutput>(stdout);
  } else {
    output = std::make_unique<TextListOutput>(stdout);
  }
  ScanSummary summary;
  summary.source = SourceCaption(options.source, options.selection);
  summary.fileSystem = outcome.fileSystem;
  summary.kind = options.kind;
  summary.succeeded = outcome.succeeded();
  summary.stopped = outcome.stopped;
  summary.errorCode = outcome.errorCode;
  summary.errorText = outcome.errorText;
  summary.unreadableSectors = outcome.unreadableSectors;
  summary.bootChecksumMismatch = outcome.bootChecksumMismatch;
  summary.backupBootRegionUsed = outcome.backupBootRegionUsed;
  summary.damage = outcome.damage;
  // A stopped scan leaves no results; a failed one may leave what it found
  // before the failure, which is worth showing.
  ResultNode* root = nullptr;
  // Three things are needed to list anything: a scan that was not stopped, a recognised file
  // system (ListResults needs it), and a root handed out by GetTreeFirst. Otherwise summary.counts
  // stays zero and only the summary is printed.
  if (!outcome.stopped && outcome.fileSystem && GetTreeFirst(&root) != 0) {
    const FileSystem fileSystem = *outcome.fileSystem;
    summary.counts = ListResults(
        root, options.all ? Selection::kEverything : Selection::kDeletedOnly,
        fileSystem, *output);
  }
  // The summary is written even for stopped or failed scans, so every run's output ends with one.
  output->Summary(summary);
  // Results that did not reach their file must not pass for a listing.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    // errno is saved at once, before the formatting and printing below can change it.
    const int writeError = errno;
    PrintError(options.source, fmt::format("cannot write the results: {}",
                                           std::strerror(writeError)));
    return kExitFailed;
  }

  // Failures are checked in this order: a write failure, then a stop, then a scan that never
  // started, then an engine error. Each one prints its reason and ends with kExitFailed after the
  // listing was already written.
  if (outcome.stopped) {
    PrintError(options.source, "scan stopped");
    return kExitFailed;
  }
  if (!outcome.started) {
    PrintError(options.source, "the engine did not start the scan");
    return kExitFailed;
  }
  if (outcome.errorCode != 0) {
    PrintError(options.source, outcome.errorText);
    return kExitFailed;
  }
  return kExitDone;
}

// The flags sit in a shared_ptr that the callback captures, so they outlive this function. CLI11
// fills them while parsing, and the callback reads them only afterwards. `exitStatus` must outlive
// the parse, because the callback writes to it by reference.
void AddScanCommand(CLI::App& app, int& exitStatus) {
  struct Flags {
    ScanOptions options;
    bool quick = false;
    bool full = false;
    bool unformat = false;
  };
  auto flags = std::make_shared<Flags>();
  CLI::App* scan = app.add_subcommand(
      "scan",
      "Scan a volume and list its deleted files (every file with --all)");
  scan->add_option("SOURCE", flags->options.source,
                   "Block device or disk image file")
      ->required();
  AddSourceSelectionOptions(*scan, flags->options.selection);
  AddRescueMapOption(*scan, flags->options.mapFile);
  CLI::Option* quick = scan->add_flag(
      "--quick", flags->quick, "Walk the live file system (the default)");
  CLI::Option* full = scan->add_flag(
      "--full", flags->full, "Also search the free clusters for lost items");
  CLI::Option* unformat = scan->add_flag(
      "--unformat", flags->unformat,
      "Look for the file system that a format replaced (on FAT: --full)");
  // Each flag excludes the other two in both directions, so CLI11 rejects any pair of them on the
  // command line.
  quick->excludes(full)->excludes(unformat);
  full->excludes(quick)->excludes(unformat);
  unformat->excludes(quick)->excludes(full);
  scan->add_flag("--all", flags->options.all,
                 "List live items too, not only the deleted ones");
  scan->add_flag("--json", flags->options.json,
                 "Print JSON Lines: one object per item, then a summary");
  scan->callback([flags, &exitStatus] {
    ScanOptions options = flags->options;
    // With none of the flags given, the scan is quick. With --full alone, kFull is chosen. The
    // exclusions above leave at most one flag set, so the order of the tests never has to break a
    // tie.
    options.kind = flags->unformat ? ScanKind::kUnformat
                   : flags->full   ? ScanKind::kFull
                                   : ScanKind::kQuick;
    exitStatus = RunScanCommand(options);
  });
}

}  // namespace undel::cli
