/*
 * Provides the shared first steps of the commands that work on scan results. ScanSource runs the
 * source check, the rescue map, the scan and the fetch of the tree's root in that order, and stops
 * at the first failure with a printed reason and an exit status. FindItem then resolves a
 * slash-joined path against that tree, comparing each listed child's display name from NameOf with
 * one part of the path.
 */
#include "cli/scanned_source.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdio>

#include "cli/engine_scan.h"
#include "cli/exit_status.h"
#include "cli/progress.h"
#include "cli/rescue_map_option.h"
#include "cli/scan_output.h"
#include "cli/text.h"
#include "interfaces/undelcore.h"

namespace undel::cli {

void AddScanKindFlags(CLI::App& command, ScanKindFlags& flags) {
  CLI::Option* quick = command.add_flag(
      "--quick", flags.quick, "Walk the live file system (the default)");
  CLI::Option* full = command.add_flag(
      "--full", flags.full, "Also search the free clusters for lost items");
  CLI::Option* unformat = command.add_flag(
      "--unformat", flags.unformat,
      "Look for the file system that a format replaced (on FAT: --full)");
  // Each flag excludes the other two in both directions; ScanKindFlags::kind() then sees at most
  // one of them set.
  quick->excludes(full)->excludes(unformat);
  full->excludes(quick)->excludes(unformat);
  unformat->excludes(quick)->excludes(full);
}

void PrintError(const std::string& about, std::string_view text) {
  // Buffered standard output is flushed first, so the message follows what was already printed
  // there.
  std::fflush(stdout);
  fmt::print(stderr, "undelex-cli: {}: {}\n", WithoutControlCharacters(about),
             WithoutControlCharacters(text));
}

ScannedSource ScanSource(const std::string& source,
                         const SourceSelection& selection,
                         const std::string& mapFile, ScanKind kind,
                         const StopSignal& stop) {
  ScannedSource scanned;
  const CheckedSource checked = CheckSource(source, selection);
  if (!checked.usable) {
    PrintError(source, checked.problem);
    scanned.exitStatus = kExitUsage;
    return scanned;
  }
  if (const std::optional<std::string> refused =
          UseRescueMap(checked.volumePath, mapFile)) {
    PrintError(source, *refused);
    scanned.exitStatus = kExitUsage;
    return scanned;
  }
  ScanOutcome outcome;
  {
    ProgressLine progress(stderr);
    // `stop` belongs to the caller, so the signal handling lasts as long as the caller needs it.
    // The progress line ends with this block.
    outcome = ScanVolume(kind, checked.volumePath, checked.volumePath, stop,
                         progress);
  }
  // The status is set to failed before the remaining checks, so each early return carries it; only
  // the end of the function sets kExitDone.
  scanned.exitStatus = kExitFailed;
  if (outcome.stopped) {
    PrintError(source, "scan stopped");
    return scanned;
  }
  // An engine error with no text still gets a message, so no failure is silent.
  if (!outcome.started || !outcome.fileSystem || outcome.errorCode != 0) {
    PrintError(source, outcome.errorText.empty()
                           ? "the engine did not scan the volume"
                           : outcome.errorText);
    return scanned;
  }
  // What is read from a volume with unreadable parts may be incomplete;
  // each command says which files.
  if (outcome.unreadableSectors != 0) {
    // Unreadable sectors are reported but do not fail the scan; the tree is still fetched and
    // returned.
    PrintError(source, UnreadableSectorsNote(outcome.unreadableSectors));
  }
  // A zero return and a null root are both taken as an empty result.
  if (GetTreeFirst(&scanned.root) == 0 || scanned.root == nullptr) {
    PrintError(source, "the scan found nothing");
    return scanned;
  }
  scanned.exitStatus = kExitDone;
  scanned.fileSystem = *outcome.fileSystem;
  scanned.unreadableSectors = outcome.unreadableSectors;
  return scanned;
}

std::string NameOf(const ResultNode& node) {
  EngineText name;
  GetDictionaryName(node.entry, name.slot());
  return name.utf8();
}

// Empty parts are skipped, so "/a//b/" finds the same item as "a/b", and an empty path returns
// `root` itself. Among siblings with the same name, the first in the engine's child order wins. A
// missing part ends the loop with null.
ResultNode* FindItem(ResultNode* root, const std::string& path) {
  ResultNode* current = root;
  size_t begin = 0;
  while (current != nullptr && begin < path.size()) {
    const size_t slash = path.find('/', begin);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    const std::string part = path.substr(begin, end - begin);
    begin = end + 1;
    if (part.empty()) continue;
    ResultNode* found = nullptr;
    for (ResultNode* child = current->firstChild; child != nullptr;
         child = child->nextSibling) {
      // Unlisted nodes never match. Each comparison asks the engine for the child's name again.
      if (child->isListed && NameOf(*child) == part) {
        found = child;
        break;
      }
    }
    current = found;
  }
  return current;
}

}  // namespace undel::cli
