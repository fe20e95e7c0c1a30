// searchList, the Rankwell list behind the search page: its ten fields and
// how the deleted files of the result tree that pass the engine's filter
// fill it.
#ifndef UNDELEX_CONSOLE_LISTS_SEARCHLISTFILL_H_
#define UNDELEX_CONSOLE_LISTS_SEARCHLISTFILL_H_

#include <QString>
#include <cstdint>

#include "interfaces/records.h"

// The fields of searchList, in the order FillSearchRows defines them
// ("a1".."a10").
enum SearchListField : int32_t {
  kSearchFieldPath = 0,      // text: the file's folder path, ending in "/"
  kSearchFieldName = 1,      // text: the display name
  kSearchFieldQuality = 2,   // integer: quality 0..4
  kSearchFieldSizeText = 3,  // text: FormatSize of the size
  kSearchFieldCreated = 4,   // text: creation date
  kSearchFieldModified = 5,  // text: modification date
  kSearchFieldSize = 6,      // integer: size in bytes
  kSearchFieldIcon = 7,      // integer: picture, always the deleted file's
  kSearchFieldTick = 8,      // integer: the row's own tick, 1 or 3
  kSearchFieldNode = 9,      // integer: the row's ResultNode handle
  kSearchListFieldCount = 10,
};

// The first folder path of the search: the top-level node's name with a
// "/" after it, unless it already ends in one.
QString SearchRootPath(const QString& rootName);

// Empties `list`, defines its ten fields anew and adds one row, unticked,
// for every listed deleted file below `root` that passes the engine's
// filter (FilterNtfsTreeNode), in child order, descending into listed
// folders that hold deleted files and pass the filter. Nothing of `root`'s
// siblings is searched. `scanNtfs` says how the entries' metadata reads.
// Walks without recursion, so a deep tree cannot exhaust the stack.
// Returns the number of rows; a null `root` leaves the list empty.
int FillSearchRows(uint32_t list, ResultNode* root, bool scanNtfs);

#endif  // UNDELEX_CONSOLE_LISTS_SEARCHLISTFILL_H_
