// Runs one scan of a volume through the engine's exports: starts the
// scanner, looks for its end every 2 ms and draws its progress every 100 ms,
// stops it on Ctrl-C, and says how it ended.
#ifndef UNDELEX_CLI_ENGINE_SCAN_H_
#define UNDELEX_CLI_ENGINE_SCAN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/progress.h"
#include "cli/scan_kinds.h"
#include "cli/stop_signal.h"

namespace undel::cli {

// Engine code for a boot sector that is not NTFS.
inline constexpr int32_t kNotNtfsCode = 1023;
// Engine code for a boot sector that is not FAT.
inline constexpr int32_t kNotFatCode = 2815;

// What the scan read and the damage it went past (GetScanDamage).
struct ScanDamage {
  // NTFS file records of the $MFT walk; FAT directory entries.
  uint64_t recordsRead = 0;
  uint64_t unreadableRecords = 0;  // NTFS
  uint64_t corruptRecords = 0;     // NTFS
  // The corrupt records by the field whose check failed, by field name.
  std::vector<std::pair<std::string, uint64_t>> corruptFields;
  uint64_t brokenChains = 0;  // FAT
  uint64_t loopsCut = 0;
};

struct ScanOutcome {
  // The scanner whose results the engine now answers with; nothing when the
  // volume is neither NTFS nor FAT.
  std::optional<FileSystem> fileSystem;
  bool started = false;   // the engine took the scan start
  bool stopped = false;   // a stop was asked for while it ran
  int32_t errorCode = 0;  // GetLastEngineError once the scan ended
  std::string errorText;  // UTF-8
  // Sectors the scan needed but could not read (GetScanDamage).
  uint64_t unreadableSectors = 0;
  // exFAT: the boot region's checksum did not match; the backup boot
  // region was used.
  bool bootChecksumMismatch = false;
  bool backupBootRegionUsed = false;
  ScanDamage damage;

  bool succeeded() const { return started && !stopped && errorCode == 0; }
};

// Scans `volumePath` with one scanner and waits for the end. `rootName`
// names the root of the results. Leaves that scanner active (SetNtfs), so
// the tree exports answer with its results.
ScanOutcome RunScanner(FileSystem fileSystem, ScanKind kind,
                       const std::u16string& rootName,
                       const std::u16string& volumePath, const StopSignal& stop,
                       ProgressLine& progress);

// Scans a volume whatever it holds: the NTFS scanner first, and the FAT
// scanner when the NTFS one finds no NTFS boot sector (kExfat when it found
// an exFAT volume).
ScanOutcome ScanVolume(ScanKind kind, const std::u16string& rootName,
                       const std::u16string& volumePath, const StopSignal& stop,
                       ProgressLine& progress);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_ENGINE_SCAN_H_
