#include "cli/text_output.h"

#include <fmt/format.h>

#include <algorithm>

#include "cli/text.h"

namespace undel::cli {

void TextListOutput::Item(const WalkedItem& item, const ItemFacts& facts) {
  if (!headerWritten_) {
    // exFAT times carry their zone's offset and are wider than the others;
    // one scan's times are all of one width.
    timeWidth_ = std::max(timeWidth_, facts.modified.size());
    fmt::print(out_, "{:<7} {:<9} {:>12} {:<{}} {:<{}} {:>13}  {}\n", "STATUS",
               "STATE", "SIZE", "CREATED", timeWidth_, "MODIFIED", timeWidth_,
               "FIRST CLUSTER", "PATH");
    headerWritten_ = true;
  }
  const std::string size =
      facts.isDirectory ? std::string("-") : fmt::format("{}", facts.size);
  fmt::print(out_, "{:<7} {:<9} {:>12} {:<{}} {:<{}} {:>13}  {}{}\n",
             facts.isDeleted ? "deleted" : "live", StateWord(facts.quality),
             size, facts.created, timeWidth_, facts.modified, timeWidth_,
             facts.firstCluster, WithoutControlCharacters(item.path),
             facts.isDirectory ? "/" : "");
}

std::string UnreadableSectorsNote(uint64_t sectors) {
  return fmt::format(
      "{} {} could not be read; items in {} may be missing or incomplete",
      sectors, sectors == 1 ? "sector" : "sectors",
      sectors == 1 ? "it" : "them");
}

void TextListOutput::Summary(const ScanSummary& summary) {
  if (!summary.fileSystem) return;
  if (summary.succeeded) {
    fmt::print(out_,
               "{} {} scan of {}: {} files, {} folders, {} deleted files; {} "
               "items listed\n",
               FileSystemName(*summary.fileSystem), ScanKindName(summary.kind),
               WithoutControlCharacters(summary.source), summary.counts.files,
               summary.counts.folders, summary.counts.deletedFiles,
               summary.counts.items);
  }
  // Also after a scan that failed part way: what it listed is incomplete
  // for this reason too.
  if (summary.unreadableSectors != 0) {
    fmt::print(out_, "{}\n", UnreadableSectorsNote(summary.unreadableSectors));
  }
  std::fflush(out_);
}

}  // namespace undel::cli
