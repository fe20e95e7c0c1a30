#include "cli/text_output.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <iterator>
#include <string_view>

#include "cli/text.h"

namespace undel::cli {

void TextListOutput::Item(const WalkedItem& item, const ItemFacts& facts) {
  fmt::memory_buffer& line = items_.bytes();
  if (!headerWritten_) {
    fmt::format_to(std::back_inserter(line),
                   "{:<7} {:<9} {:>12} {:<20} {:<20} {:>13}  {}\n", "STATUS",
                   "STATE", "SIZE", "CREATED", "MODIFIED", "FIRST CLUSTER",
                   "PATH");
    headerWritten_ = true;
  }
  // Folders show no size.
  const fmt::format_int size(facts.size);
  const std::string_view sizeText =
      facts.isDirectory ? std::string_view("-")
                        : std::string_view(size.data(), size.size());
  fmt::format_to(std::back_inserter(line),
                 FMT_COMPILE("{:<7} {:<9} {:>12} {:<20} {:<20} {:>13}  "),
                 facts.isDeleted ? "deleted" : "live", StateWord(facts.quality),
                 sizeText, facts.created.view(), facts.modified.view(),
                 facts.firstCluster);
  AppendWithoutControlCharacters(item.path, line);
  items_.Append(facts.isDirectory ? "/\n" : "\n");
  items_.LineDone();
}

void TextListOutput::Summary(const ScanSummary& summary) {
  items_.Flush();
  if (!summary.succeeded || !summary.fileSystem) return;
  fmt::print(out_,
             "{} {} scan of {}: {} files, {} folders, {} deleted files; {} "
             "items listed\n",
             FileSystemName(*summary.fileSystem), ScanKindName(summary.kind),
             WithoutControlCharacters(summary.source), summary.counts.files,
             summary.counts.folders, summary.counts.deletedFiles,
             summary.counts.items);
  std::fflush(out_);
}

}  // namespace undel::cli
