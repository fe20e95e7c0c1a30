// Results as JSON Lines: of a scan, one object per item, then a summary
// object; of a recovery, one object per file tried, then a summary object.
#ifndef UNDELEX_CLI_JSON_OUTPUT_H_
#define UNDELEX_CLI_JSON_OUTPUT_H_

#include <cstdio>

#include "cli/output_buffer.h"
#include "cli/recover_report.h"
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
  //  "brokenChains":…,"loopsCut":… (GetScanDamage's counts),
  //  "corruptFields":{"<field>":<records>,…}} (the corrupt records by the
  //  field that failed, GetCorruptRecordField; {} when there are none)
  void Summary(const ScanSummary& summary) override;
  std::unique_ptr<ScanOutput> NewPart(
      bool, const display::ItemFacts&) const override {
    return std::make_unique<JsonLinesOutput>(nullptr);
  }
  OutputBuffer& lines() override { return items_; }

 private:
  std::FILE* out_;
  OutputBuffer items_;  // item lines, written in blocks
};

// {"type":"file","path":…,"written":… (when written),"size":…,"outcome":…,
//  "unreadableBytes":… (outcome "unreadable"),"error":… (outcome "failed")}
void WriteRecoveredFileJson(std::FILE* out, const FileReport& file);
// {"type":"summary","source":…,"target":…,"fileSystem":…,"scan":…,
//  "succeeded":…,"stopped":…,"errorCode":…,"errorText":…,
//  "scanUnreadableSectors":…,"filesSaved":…,"foldersCreated":…,
//  "timesNotSet":…,"complete":…,"reused":…,"unreadable":…,"failed":…}
void WriteRecoverSummaryJson(std::FILE* out, const RecoverSummary& summary);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_JSON_OUTPUT_H_
