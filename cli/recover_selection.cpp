/*
 * Resolves --path names to tree nodes and decides which files the saves should write, counting
 * them in `expected`. Without a filter nothing is ticked, and a file counts when it is deleted or
 * --all is given. With --mask or --min-size, the engine gets the filter and each listed deleted
 * file that passes it is ticked.
 */
#include "cli/recover_selection.h"

#include <utility>

#include "cli/scanned_source.h"
#include "cli/text.h"
#include "interfaces/undelcore.h"

namespace undel::cli {

std::optional<std::vector<ResultNode*>> FindStartItems(
    ResultNode* root, const std::vector<std::string>& paths) {
  std::vector<ResultNode*> starts;
  for (const std::string& path : paths) {
    ResultNode* node = FindItem(root, path);
    if (node == nullptr) {
      PrintError(path, "no such item in the scan results");
      return std::nullopt;
    }
    starts.push_back(node);
  }
  // No paths means the whole tree. A path given twice yields the same node twice.
  if (starts.empty()) starts.push_back(root);
  return starts;
}

std::optional<RecoverSelection> SelectFiles(const RecoverOptions& options,
                                            ResultNode* root,
                                            std::vector<ResultNode*> starts) {
  RecoverSelection selection;
  selection.starts = std::move(starts);
  // A --min-size of 0 still makes the selection filtered.
  selection.filtered = !options.mask.empty() || options.minSize.has_value();
  if (!selection.filtered) {
    for (ResultNode* start : selection.starts) {
      ForEachFile(start, [&](ResultNode& file) {
        if (options.all || file.isDeleted) ++selection.expected;
      });
    }
    return selection;
  }
  // The filter picks files by ticks: the deleted files below the chosen
  // items that pass it, and the folders that lead to them.
  const std::optional<std::u16string> masks = Utf8ToUtf16(options.mask);
  if (!masks) {
    PrintError(options.mask, "the mask is not valid UTF-8");
    return std::nullopt;
  }
  SetFilterList(masks->c_str());
  if (options.minSize) {
    // The 64-bit size is passed as its low 32 bits, then its high 32 bits.
    SetMinFilesize(static_cast<uint32_t>(*options.minSize),
                   static_cast<uint32_t>(*options.minSize >> 32));
  }
  ClickNtfsNode(root, kUnticked);
  for (ResultNode* start : selection.starts) {
    ForEachFile(start, [&](ResultNode& file) {
      // Skipping files already ticked keeps a file reached from two overlapping starts from being
      // counted twice.
      if (file.isListed && file.isDeleted && file.tick != kTicked &&
          FilterNtfsTreeNode(&file) != 0) {
        ClickNtfsNode(&file, kTicked);
        ++selection.expected;
      }
    });
  }
  return selection;
}

}  // namespace undel::cli
