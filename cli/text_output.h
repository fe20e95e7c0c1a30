// Scan results as a readable list: a header, one line per item (status,
// state word, size, created, modified, first cluster, path; folders end in
// "/"), then a line with the counts.
#ifndef UNDELEX_CLI_TEXT_OUTPUT_H_
#define UNDELEX_CLI_TEXT_OUTPUT_H_

#include <cstddef>
#include <cstdio>

#include "cli/output_buffer.h"
#include "cli/scan_output.h"

namespace undel::cli {

class TextListOutput : public ScanOutput {
 public:
  explicit TextListOutput(std::FILE* out) : out_(out), items_(out) {}
  void Item(const WalkedItem& item, const display::ItemFacts& facts) override;
  // The counts line, for a scan that succeeded (a failure is reported on
  // standard error by the caller), and a line with the count of sectors
  // that could not be read when there are any.
  void Summary(const ScanSummary& summary) override;
  std::unique_ptr<ScanOutput> NewPart(
      bool holdsFirstItem, const display::ItemFacts& firstItem) const override {
    auto part = std::make_unique<TextListOutput>(nullptr);
    // Every part's columns are as wide as the first item makes them; the
    // header comes before the first item only.
    part->TakeTimeWidth(firstItem);
    part->headerWritten_ = !holdsFirstItem;
    return part;
  }
  OutputBuffer& lines() override { return items_; }

 private:
  std::FILE* out_;
  OutputBuffer items_;  // the header and the item lines, written in blocks
  // Sets the time columns' width from the first item listed.
  void TakeTimeWidth(const display::ItemFacts& firstItem);

  bool headerWritten_ = false;
  bool widthTaken_ = false;
  // Width of the time columns: the first item's, at least 20.
  size_t timeWidth_ = 20;
};

}  // namespace undel::cli

#endif  // UNDELEX_CLI_TEXT_OUTPUT_H_
