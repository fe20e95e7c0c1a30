// The progress line of a running scan on standard error: phase, percentage,
// counts and the name found last, redrawn in place.
#ifndef UNDELEX_CLI_PROGRESS_H_
#define UNDELEX_CLI_PROGRESS_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/scan_kinds.h"

namespace undel::cli {

// One reading of GetProgress.
struct ScanProgressReading {
  uint64_t position = 0;
  uint64_t end = 0;
  uint64_t filesFound = 0;
  uint64_t foldersFound = 0;
  std::string lastFoundName;  // UTF-8
  int32_t phase = 0;
  bool finished = false;
};

// The line of text for one reading, at most `columns` characters wide.
std::string FormatProgressLine(const ScanProgressReading& reading,
                               ScanKind kind, size_t columns);

// Draws the line on `terminal` when it is a terminal; does nothing
// otherwise, so that logs and pipes get no control characters.
class ProgressLine {
 public:
  explicit ProgressLine(std::FILE* terminal);
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Show(const ScanProgressReading& reading, ScanKind kind);
  // Removes the line, so that what is printed next starts on a clean line.
  void Clear();

 private:
  std::FILE* terminal_ = nullptr;  // null when not a terminal
  bool drawn_ = false;
};

}  // namespace undel::cli

#endif  // UNDELEX_CLI_PROGRESS_H_
