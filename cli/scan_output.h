// Where the results of a scan go: one call per item, then one summary.
#ifndef UNDELEX_CLI_SCAN_OUTPUT_H_
#define UNDELEX_CLI_SCAN_OUTPUT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/engine_scan.h"
#include "cli/output_buffer.h"
#include "cli/result_walk.h"
#include "cli/scan_kinds.h"
#include "display/item_format.h"

namespace undel::cli {

struct ScanSummary {
  std::string source;                    // as given on the command line
  std::optional<FileSystem> fileSystem;  // nothing when neither matched
  ScanKind kind = ScanKind::kQuick;
  bool succeeded = false;
  bool stopped = false;
  int32_t errorCode = 0;
  std::string errorText;
  uint64_t unreadableSectors = 0;
  bool bootChecksumMismatch = false;
  bool backupBootRegionUsed = false;
  ScanDamage damage;
  WalkCounts counts;
};

// The sentence that says how many sectors a scan could not read.
std::string UnreadableSectorsNote(uint64_t sectors);

// The sentence that says what the scan read and what of it was damaged:
// "203,136 file records read, 12 unreadable, 3 corrupt (bytes in use: 2,
// signature: 1)" (NTFS: the corrupt records by the field that failed, and
// ", 1 folder loop cut" when there was one) or "4,096 directory entries
// read, 2 broken chains, 0 loops cut" (FAT, exFAT). Empty when nothing was read
// (a scan that ended at the boot sector).
std::string RecordDamageNote(FileSystem fileSystem, const ScanDamage& damage);

class ScanOutput {
 public:
  virtual ~ScanOutput() = default;
  virtual void Item(const WalkedItem& item,
                    const display::ItemFacts& facts) = 0;
  virtual void Summary(const ScanSummary& summary) = 0;

  // An output of the same form that holds its item lines in memory, for one
  // part of a listing made on several threads. `firstItem` is the listing's
  // first item, whichever part lists it; `holdsFirstItem` for the part that
  // does (and so writes what comes before it).
  virtual std::unique_ptr<ScanOutput> NewPart(
      bool holdsFirstItem, const display::ItemFacts& firstItem) const = 0;
  // The lines a part holds.
  virtual OutputBuffer& lines() = 0;
};

}  // namespace undel::cli

#endif  // UNDELEX_CLI_SCAN_OUTPUT_H_
