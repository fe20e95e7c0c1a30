/*
 * Writes the text listing. Item formats each scan result into the output buffer: the header comes
 * before the first item, and the time columns are sized once from that item. Summary flushes those
 * lines first, then prints the counts and damage notes straight to the stream. A part made by
 * NewPart writes no header unless it holds the first item. The note builders group and pluralise
 * counts for the closing lines.
 */
#include "cli/text_output.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "cli/text.h"

namespace undel::cli {
namespace {

void AppendBlanks(size_t count, fmt::memory_buffer& out) {
  for (size_t i = 0; i < count; ++i) out.push_back(' ');
}

// A column's text and the blanks that fill it to `width`. The columns
// before the path hold ASCII only, so a byte is a column.
void AppendLeftAligned(std::string_view text, size_t width,
                       fmt::memory_buffer& out) {
  out.append(text.data(), text.data() + text.size());
  // A text longer than the width is not cut; the rest of the line shifts right instead.
  AppendBlanks(width > text.size() ? width - text.size() : 0, out);
}

void AppendRightAligned(std::string_view text, size_t width,
                        fmt::memory_buffer& out) {
  AppendBlanks(width > text.size() ? width - text.size() : 0, out);
  out.append(text.data(), text.data() + text.size());
}

}  // namespace

void TextListOutput::TakeTimeWidth(const display::ItemFacts& firstItem) {
  // exFAT times carry their zone's offset and are wider than the others.
  timeWidth_ = std::max(timeWidth_, firstItem.modified.view().size());
  widthTaken_ = true;
}

void TextListOutput::Item(const WalkedItem& item,
                          const display::ItemFacts& facts) {
  fmt::memory_buffer& line = items_.bytes();
  // The width must be set before the header, which uses it for the CREATED and MODIFIED columns.
  if (!widthTaken_) TakeTimeWidth(facts);
  if (!headerWritten_) {
    fmt::format_to(std::back_inserter(line),
                   "{:<7} {:<9} {:>12} {:<{}} {:<{}} {:>13}  {}\n", "STATUS",
                   "STATE", "SIZE", "CREATED", timeWidth_, "MODIFIED",
                   timeWidth_, "FIRST CLUSTER", "PATH");
    headerWritten_ = true;
  }
  // The header's columns, written by hand (fmt measures each text's
  // display width first, which costs more than the rest of the line).
  const fmt::format_int size(facts.size);
  const fmt::format_int firstCluster(facts.firstCluster);
  // The fixed widths 7, 9, 12 and 13 match the header's format spec, so the columns line up.
  AppendLeftAligned(facts.isDeleted ? "deleted" : "live", 7, line);
  line.push_back(' ');
  AppendLeftAligned(display::StateWord(facts.quality), 9, line);
  line.push_back(' ');
  // Folders show no size.
  AppendRightAligned(facts.isDirectory
                         ? std::string_view("-")
                         : std::string_view(size.data(), size.size()),
                     12, line);
  line.push_back(' ');
  AppendLeftAligned(facts.created.view(), timeWidth_, line);
  line.push_back(' ');
  AppendLeftAligned(facts.modified.view(), timeWidth_, line);
  line.push_back(' ');
  AppendRightAligned(std::string_view(firstCluster.data(), firstCluster.size()),
                     13, line);
  // The path is the last column, so it gets no padding. Its control characters are replaced so
  // that a name cannot break the one-line-per-item layout.
  items_.Append("  ");
  AppendWithoutControlCharacters(item.path, line);
  items_.Append(facts.isDirectory ? "/\n" : "\n");
  items_.LineDone();
}

std::string UnreadableSectorsNote(uint64_t sectors) {
  // For 1 this gives "1 sector could not be read; items in it may be missing or incomplete".
  return fmt::format(
      "{} {} could not be read; items in {} may be missing or incomplete",
      sectors, sectors == 1 ? "sector" : "sectors",
      sectors == 1 ? "it" : "them");
}

namespace {

// A count with its thousands grouped by commas: 203,136.
std::string Grouped(uint64_t count) {
  std::string digits = std::to_string(count);
  // Inserts from the right end leftwards, so the positions still to be visited stay valid. 1234567
  // becomes 1234,567 and then 1,234,567.
  for (size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, 1, ',');
  }
  return digits;
}

// "1 broken chain", "2 broken chains".
std::string Counted(uint64_t count, std::string_view one,
                    std::string_view many) {
  return fmt::format("{} {}", Grouped(count), count == 1 ? one : many);
}

}  // namespace

std::string RecordDamageNote(FileSystem fileSystem, const ScanDamage& damage) {
  // With no records read there is nothing to report, and an empty note makes Summary print no
  // line.
  if (damage.recordsRead == 0) return {};
  if (fileSystem == FileSystem::kNtfs) {
    std::string note = fmt::format(
        "{} read, {} unreadable, {} corrupt",
        Counted(damage.recordsRead, "file record", "file records"),
        Grouped(damage.unreadableRecords), Grouped(damage.corruptRecords));
    // Which check refused them: "3 corrupt (bytes in use: 2, signature: 1)".
    for (size_t i = 0; i < damage.corruptFields.size(); ++i) {
      // The opening parenthesis comes before the first field and the closing one after the last,
      // so an empty list adds neither.
      const auto& [field, records] = damage.corruptFields[i];
      note += fmt::format("{}{}: {}", i == 0 ? " (" : ", ",
                          WithoutControlCharacters(field), Grouped(records));
      if (i + 1 == damage.corruptFields.size()) note += ')';
    }
    if (damage.loopsCut != 0) {
      note += ", " + Counted(damage.loopsCut, "folder loop", "folder loops") +
              " cut";
    }
    return note;
  }
  // Every file system other than NTFS gets this line, with the chain and loop counts shown even
  // when they are zero.
  return fmt::format(
      "{} read, {}, {} cut",
      Counted(damage.recordsRead, "directory entry", "directory entries"),
      Counted(damage.brokenChains, "broken chain", "broken chains"),
      Counted(damage.loopsCut, "loop", "loops"));
}

void TextListOutput::Summary(const ScanSummary& summary) {
  items_.Flush();
  // Without a file system even the damage notes are skipped; the buffered items have already been
  // written above.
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
  // for these reasons too.
  if (const std::string note =
          RecordDamageNote(*summary.fileSystem, summary.damage);
      !note.empty()) {
    fmt::print(out_, "{}\n", note);
  }
  if (summary.unreadableSectors != 0) {
    fmt::print(out_, "{}\n", UnreadableSectorsNote(summary.unreadableSectors));
  }
  if (summary.backupBootRegionUsed) {
    fmt::print(out_,
               "the main boot region is damaged; the backup boot region was "
               "used\n");
  }
  if (summary.bootChecksumMismatch) {
    fmt::print(out_,
               "the boot region's checksum does not match; its fields were "
               "checked one by one\n");
  }
  // Flushes so the summary reaches the stream before the program goes on.
  std::fflush(out_);
}

}  // namespace undel::cli
