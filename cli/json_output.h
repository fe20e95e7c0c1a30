// Scan results as JSON Lines: one object per item, then a summary object.
#ifndef UNDELEX_CLI_JSON_OUTPUT_H_
#define UNDELEX_CLI_JSON_OUTPUT_H_

#include <cstdio>

#include "cli/output_buffer.h"
#include "cli/scan_output.h"

namespace undel::cli {

class JsonLinesOutput : public ScanOutput {
 public:
  explicit JsonLinesOutput(std::FILE* out) : out_(out), items_(out) {}
  // {"type":"item","path":…,"name":…,"folder":…,"directory":…,"deleted":…,
  //  "size":…,"created":…,"modified":…,"quality":…,"state":…,
  //  "freeClusters":…,"totalClusters":…,"firstCluster":…}
  void Item(const WalkedItem& item, const display::ItemFacts& facts) override;
  // {"type":"summary","source":…,"fileSystem":"NTFS"|"FAT"|"exFAT"|null,
  //  "scan":"quick"|"full"|"unformat","succeeded":…,"stopped":…,
  //  "errorCode":…,"errorText":…,"files":…,"folders":…,"deletedFiles":…,
  //  "items":…,"unreadableSectors":…,"bootChecksumMismatch":…,
  //  "backupBootRegionUsed":… (those two: exFAT boot regions),
  //  "recordsRead":…,"unreadableRecords":…,"corruptRecords":…,
  //  "brokenChains":…,"loopsCut":…} (GetScanDamage's counts)
  void Summary(const ScanSummary& summary) override;

 private:
  std::FILE* out_;
  OutputBuffer items_;  // item lines, written in blocks
};

}  // namespace undel::cli

#endif  // UNDELEX_CLI_JSON_OUTPUT_H_
