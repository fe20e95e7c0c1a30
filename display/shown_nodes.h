// Which result nodes a listing shows: the one rule behind the console's
// folder tree and folder list ("Only display deleted files" ticked or not)
// and the command line's `scan` listing and `mount` tree (without or with
// --all), so that both list the same items. The two clients mean the same
// rule: nothing here differs between them.
//
// What the rule leaves to others: the scanner decides what is listed at all
// (isListed: system files, records it refused), the engine's filters decide
// sizes, dates and name masks (empty files are hidden by a minimum size of
// 0), and what may be ticked is the engine's rule (engine/ticks.h; the
// console's NodeRules.h says the same for its state icons).
//
// The nodes are the engine's byte-packed records: every field is read by
// value, never through a reference.
#ifndef UNDELEX_DISPLAY_SHOWN_NODES_H_
#define UNDELEX_DISPLAY_SHOWN_NODES_H_

#include "interfaces/records.h"

namespace undel::display {

// Whether `node` is shown. A node the scanner did not list never is.
// Otherwise everything is shown unless `onlyDeleted`; then a file is shown
// when it is deleted, and a folder when a listed deleted file lies somewhere
// below it (the folders that lead to deleted files; whether the folder
// itself is deleted does not matter).
inline bool IsShownNode(const ResultNode& node, bool onlyDeleted) {
  if (node.isListed == 0) return false;
  if (!onlyDeleted) return true;
  if (node.isDirectory != 0) {
    return node.holdsDeleted != 0 && node.hasChildren != 0;
  }
  return node.isDeleted != 0;
}

}  // namespace undel::display

#endif  // UNDELEX_DISPLAY_SHOWN_NODES_H_
