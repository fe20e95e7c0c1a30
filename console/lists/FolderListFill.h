// folderList, the Rankwell list behind the folder list: its twelve fields
// and how a folder's children fill it.
#ifndef UNDELEX_CONSOLE_LISTS_FOLDERLISTFILL_H_
#define UNDELEX_CONSOLE_LISTS_FOLDERLISTFILL_H_

#include <cstdint>

#include "console/lists/ListRows.h"
#include "interfaces/records.h"

// The fields of folderList, in the order FillFolderList defines them
// ("a1".."a12").
enum FolderListField : int32_t {
  kFieldName = 0,          // text: the display name
  kFieldSizeText = 1,      // text: FormatSize of the size; LabNa for folders
  kFieldCreated = 2,       // text: creation date
  kFieldModified = 3,      // text: modification date
  kFieldQuality = 4,       // integer: quality 0..4 (folders 0)
  kFieldFirstCluster = 5,  // integer
  kFieldSize = 6,          // integer: size in bytes (folders 0)
  kFieldIcon = 7,          // integer: IconIndex
  kFieldState = 8,         // integer: tick, or 4 when it cannot be ticked
  kFieldNode = 9,          // integer: the row's ResultNode handle
  kFieldKind = 10,         // integer: kRowFolder or kRowFile
  kFieldDeleted = 11,      // integer: kRowDeleted or kRowNotDeleted
  kFolderListFieldCount = 12,
};

// Values of kFieldKind and kFieldDeleted; the sort keys "10|1,11|2" put
// folders before files and deleted before live items.
inline constexpr int64_t kRowFolder = 1;
inline constexpr int64_t kRowFile = 2;
inline constexpr int64_t kRowNotDeleted = 1;
inline constexpr int64_t kRowDeleted = 2;

// Empties `list`, defines its twelve fields anew and adds one row per shown
// child of `folder`: first the folders, then the files, each in child order
// (display/shown_nodes.h says which are shown). `scanNtfs` says how the
// entries' metadata reads. Returns the number of rows. A null `folder` leaves
// the list empty.
int FillFolderList(uint32_t list, ResultNode* folder, bool onlyDeleted,
                   bool scanNtfs);

#endif  // UNDELEX_CONSOLE_LISTS_FOLDERLISTFILL_H_
