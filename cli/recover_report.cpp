/*
 * Turns what the engine recorded about the last save into FileReports and prints them.
 * CollectReports walks each start with ForEachFile, asks GetSaveOutcome about every file, drops
 * the files the save did not try, and fills in the listed path, the path written and the written
 * file's size read back from the target. CountOutcomes adds the outcomes into a RecoverSummary,
 * and PrintRecoverReport prints either JSON Lines through json_output or text: the written files,
 * the table of files not complete, then one summary sentence. CollectReports has to run after a
 * save and before the next one, while the engine still holds the outcomes.
 */
#include "cli/recover_report.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "cli/json_output.h"
#include "cli/recover_selection.h"
#include "cli/scanned_source.h"
#include "cli/text.h"
#include "display/format_size.h"
#include "interfaces/undelcore.h"

namespace undel::cli {
namespace {

// The path of `node` as the scan lists it: the names from the volume's root
// down, joined with '/' (the root itself is not part of it).
std::string ListedPath(const ResultNode* node, const ResultNode* root) {
  // Names are gathered from the node upward, so the second loop joins them in reverse: a file
  // "a.txt" in folder "docs" below the root gives {"a.txt", "docs"} and then "docs/a.txt".
  std::vector<std::string> names;
  for (const ResultNode* level = node; level != nullptr && level != root;
       level = level->parent) {
    names.push_back(NameOf(*level));
  }
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) path += '/';
    path += *name;
  }
  return path;
}

// Where the last save wrote `file`, relative to the target; "" when it did
// not write it.
std::string SavedPathOf(ResultNode* file) {
  // The first call uses a buffer of kUndelTextBuffer units. A returned length that fills or
  // exceeds the buffer is taken as a cut path, and the call is repeated with length + 1 units.
  std::u16string path(kUndelTextBuffer, u'\0');
  uint32_t length =
      GetSavedPath(file, path.data(), static_cast<uint32_t>(path.size()));
  if (length >= path.size()) {
    path.assign(length + 1, u'\0');
    length = GetSavedPath(file, path.data(), length + 1);
  }
  // Capping at the buffer's size keeps a reported length larger than the buffer from padding the
  // string with zeros.
  path.resize(std::min<size_t>(length, path.size()));
  return Utf16ToUtf8(path);
}

// A file the save wrote: its listed path, its size, and where it went when
// that is not the same path.
void PrintWrittenFile(const FileReport& file) {
  // Equal paths mean the file was written where the scan lists it, without a rename.
  if (file.writtenPath == file.listedPath) {
    fmt::print("{}  {}\n", WithoutControlCharacters(file.listedPath),
               display::FormatSize(file.size, false));
  } else {
    fmt::print("{}  {}  written as {}\n",
               WithoutControlCharacters(file.listedPath),
               display::FormatSize(file.size, false),
               WithoutControlCharacters(file.writtenPath));
  }
}

// The files that did not come back complete, as a table after the list:
// outcome, path, and what is wrong with each.
void PrintIncompleteTable(const std::vector<FileReport>& reports) {
  // Pointers into `reports`, which stays unchanged while the table prints.
  std::vector<const FileReport*> incomplete;
  for (const FileReport& file : reports) {
    if (file.outcome != kSaveComplete) incomplete.push_back(&file);
  }
  if (incomplete.empty()) return;
  // The outcome column is padded to 11 characters, so the longest name, "unreadable" (10), is
  // still followed by a space before the path.
  fmt::print("\nNot complete:\n{:<11} {}\n", "OUTCOME", "PATH");
  for (const FileReport* file : incomplete) {
    std::string detail;
    // Only these three outcomes carry a detail. Any other outcome prints with an empty detail.
    if (file->outcome == kSaveUnreadable) {
      detail = fmt::format("  ({} unreadable)",
                           display::FormatSize(file->unreadableBytes, false));
    } else if (file->outcome == kSaveReused) {
      detail = "  (some clusters now belong to other files)";
    } else if (file->outcome == kSaveFailed) {
      detail = "  (" + WithoutControlCharacters(file->errorText) + ")";
    }
    fmt::print("{:<11} {}{}\n", OutcomeName(file->outcome),
               WithoutControlCharacters(file->listedPath), detail);
  }
}

// `failed` is not computed here. Each clause after the folder count appears only when its number
// is non-zero: 12 saved, 2 folders and 1 failed print "12 files recovered into DIR (2 folders
// created); 1 could not be written".
void PrintSummaryText(const RecoverSummary& summary) {
  const SaveTotals& totals = summary.totals;
  fmt::print(
      "{} files recovered into {} ({} folders created){}{}\n",
      totals.filesSaved, WithoutControlCharacters(summary.target),
      totals.foldersCreated,
      summary.failed != 0
          ? fmt::format("; {} could not be written", summary.failed)
          : "",
      totals.timesNotSet != 0
          ? fmt::format("; {} kept the time of recovery (their own times "
                        "could not be set)",
                        totals.timesNotSet)
          : "");
}

}  // namespace

// The default case covers kSaveNotTried and any value the engine adds later.
std::string_view OutcomeName(int32_t outcome) {
  switch (outcome) {
    case kSaveComplete:
      return "complete";
    case kSaveReused:
      return "reused";
    case kSaveUnreadable:
      return "unreadable";
    case kSaveFailed:
      return "failed";
    default:
      return "not tried";
  }
}

void CollectReports(const std::vector<ResultNode*>& starts,
                    const ResultNode* root, const std::string& target,
                    std::vector<FileReport>& reports) {
  for (ResultNode* start : starts) {
    ForEachFile(start, [&](ResultNode& file) {
      FileReport report;
      EngineText error;
      GetSaveOutcome(&file, &report.outcome, &report.unreadableBytes,
                     error.slot());
      // Files outside the last save are skipped, such as live files without --all, so each report
      // is a file that save tried.
      if (report.outcome == kSaveNotTried) return;
      report.errorText = error.utf8();
      report.listedPath = ListedPath(&file, root);
      report.writtenPath = SavedPathOf(&file);
      // lstat measures a symbolic link itself rather than what it points to. When the stat fails,
      // the size stays 0.
      if (!report.writtenPath.empty()) {
        struct stat status {};
        const std::string full = target + "/" + report.writtenPath;
        if (::lstat(full.c_str(), &status) == 0) {
          report.size = static_cast<uint64_t>(status.st_size);
        }
      }
      reports.push_back(std::move(report));
    });
  }
}

// Adds to the summary's counters without resetting them. kSaveFailed is not counted here.
void CountOutcomes(const std::vector<FileReport>& reports,
                   RecoverSummary& summary) {
  for (const FileReport& file : reports) {
    if (file.outcome == kSaveComplete) ++summary.complete;
    if (file.outcome == kSaveReused) ++summary.reused;
    if (file.outcome == kSaveUnreadable) ++summary.unreadable;
  }
}

// In JSON mode every report is written, including the ones with no written path.
void PrintRecoverReport(const std::vector<FileReport>& reports,
                        const RecoverSummary& summary, bool json) {
  if (json) {
    for (const FileReport& file : reports) WriteRecoveredFileJson(stdout, file);
    WriteRecoverSummaryJson(stdout, summary);
    return;
  }
  // A file not written is in the table of files not complete instead.
  for (const FileReport& file : reports) {
    // Files with an empty written path appear only in the table.
    if (!file.writtenPath.empty()) PrintWrittenFile(file);
  }
  PrintIncompleteTable(reports);
  PrintSummaryText(summary);
}

}  // namespace undel::cli
