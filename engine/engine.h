// The process-wide engine state: both scanners, the selection between them
// and the error record. Created when the library is loaded.
#ifndef UNDELEX_ENGINE_ENGINE_H_
#define UNDELEX_ENGINE_ENGINE_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/error_record.h"
#include "engine/fat/fat_scanner.h"
#include "engine/filters.h"
#include "engine/ntfs/ntfs_scanner.h"
#include "engine/source_map.h"

namespace undel {

class Engine {
 public:
  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void SetActiveIsNtfs(uint8_t isNtfs) { activeIsNtfs_ = isNtfs; }
  // The scanner chosen by SetNtfs.
  Scanner& Active();

  bool StartNtfsScan(ScanRequest request);
  bool StartFatScan(ScanRequest request);
  // Discards the results of both scanners (of a scanner whose worker is
  // still active only once it ended).
  void ClearResults();
  // The rescue map for the scans started from now on (null: none); each
  // scan hands it to its volume reader, which keeps it for the saves of
  // that scan's results.
  void SetSourceMap(std::shared_ptr<const SourceMap> map) {
    sourceMap_ = std::move(map);
  }

  ntfs::NtfsScanner& ntfsScanner() { return ntfs_; }
  fat::FatScanner& fatScanner() { return fat_; }
  ErrorRecord& errors() { return errors_; }
  // The filter settings of both scanners: they always hold the same values
  // (every setter writes both, every query reads the same), so one object
  // serves both.
  FilterSettings& filters() { return filters_; }

 private:
  bool StartScan(Scanner& scanner, ScanRequest request);

  std::atomic<uint8_t> activeIsNtfs_{0};
  ErrorRecord errors_;
  FilterSettings filters_;
  std::shared_ptr<const SourceMap> sourceMap_;
  ntfs::NtfsScanner ntfs_;
  fat::FatScanner fat_;
};

// The engine of this process.
Engine& TheEngine();

}  // namespace undel

#endif  // UNDELEX_ENGINE_ENGINE_H_
