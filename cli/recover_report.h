// The last step of `recover`: what the engine says it did with each file the
// saves tried, and its printing: a line per file written, a table of the
// files that did not come back complete and a summary as text, or JSON Lines
// (json_output) with --json.
#ifndef UNDELEX_CLI_RECOVER_REPORT_H_
#define UNDELEX_CLI_RECOVER_REPORT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/scan_kinds.h"
#include "interfaces/records.h"
#include "interfaces/undelcore.h"

namespace undel::cli {

// What the recovery did with a file it was asked to write.
struct FileReport {
  std::string listedPath;
  std::string writtenPath;  // relative to the target; "" when not written
  uint64_t size = 0;        // of the written file
  int32_t outcome = kSaveNotTried;
  uint64_t unreadableBytes = 0;
  std::string errorText;  // kSaveFailed
};

// "complete", "reused", "unreadable", "failed" or "not tried".
std::string_view OutcomeName(int32_t outcome);

// Adds the files below `starts` that the last save tried, in tree order, as
// the engine reports them; `target` is the folder they were written into.
// The engine keeps what it did with each file only until the next save.
void CollectReports(const std::vector<ResultNode*>& starts,
                    const ResultNode* root, const std::string& target,
                    std::vector<FileReport>& reports);

// The files the saves wrote.
struct SaveTotals {
  uint64_t filesSaved = 0;
  uint64_t foldersCreated = 0;
  uint64_t timesNotSet = 0;  // items left with the time of recovery
};

// How the recovery went, as a whole.
struct RecoverSummary {
  std::string source;
  std::string target;
  FileSystem fileSystem = FileSystem::kNtfs;
  ScanKind kind = ScanKind::kQuick;
  bool succeeded = false;
  bool stopped = false;
  int32_t errorCode = 0;  // the engine's last error
  std::string errorText;
  uint64_t scanUnreadableSectors = 0;
  SaveTotals totals;
  // Files by outcome, from the reports.
  uint64_t complete = 0;
  uint64_t reused = 0;
  uint64_t unreadable = 0;
  // Files expected but not written.
  uint64_t failed = 0;
};

// Counts the reports by outcome into `summary`.
void CountOutcomes(const std::vector<FileReport>& reports,
                   RecoverSummary& summary);

// Prints the reports and the summary on standard output: as JSON Lines with
// `json`, else a line per file written, the table of files not complete and
// a sentence of totals.
void PrintRecoverReport(const std::vector<FileReport>& reports,
                        const RecoverSummary& summary, bool json);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_RECOVER_REPORT_H_
