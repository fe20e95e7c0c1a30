// The first step of `recover`: what to write. The items named by --path (the
// whole tree when none is named), and below them the files a save is to
// write: with --mask or --min-size the deleted files that pass the filter,
// ticked for the save; otherwise the deleted files, or every file with --all.
#ifndef UNDELEX_CLI_RECOVER_SELECTION_H_
#define UNDELEX_CLI_RECOVER_SELECTION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/recover_command.h"
#include "interfaces/records.h"

namespace undel::cli {

// Calls `visit` for every file below `start` (or `start` itself when it is
// a file), with its own stack.
template <typename Visit>
void ForEachFile(ResultNode* start, Visit&& visit) {
  if (!start->isDirectory) {
    visit(*start);
    return;
  }
  std::vector<ResultNode*> pending{start->firstChild};
  while (!pending.empty()) {
    ResultNode* node = pending.back();
    if (node == nullptr) {
      pending.pop_back();
      continue;
    }
    pending.back() = node->nextSibling;
    if (node->isDirectory) {
      ResultNode* firstChild = node->firstChild;  // packed field
      pending.push_back(firstChild);
    } else {
      visit(*node);
    }
  }
}

struct RecoverSelection {
  // The items to recover, each with everything below it.
  std::vector<ResultNode*> starts;
  // The files to write are ticked (--mask, --min-size): one save writes
  // them all. Otherwise each start is saved on its own.
  bool filtered = false;
  // The files the saves are expected to write.
  uint64_t expected = 0;
};

// The items `paths` name below `root`, or `root` alone when there are none;
// nullopt, the reason printed, when a path names no item.
std::optional<std::vector<ResultNode*>> FindStartItems(
    ResultNode* root, const std::vector<std::string>& paths);

// Picks the files to write below `starts` as `options` asks, handing a
// filter to the engine and ticking what passes it; nullopt, the reason
// printed, when the mask is not valid UTF-8.
std::optional<RecoverSelection> SelectFiles(const RecoverOptions& options,
                                            ResultNode* root,
                                            std::vector<ResultNode*> starts);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_RECOVER_SELECTION_H_
