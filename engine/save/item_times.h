// The times a recovered item is given back: the modification and access
// times its file system recorded for it, set on the written file or folder.
//
// NTFS keeps UTC times (100-ns ticks since 1601); the scan puts the times of
// $STANDARD_INFORMATION, which are the ones a user knows, into the entry's
// $FILE_NAME bytes. FAT keeps local wall-clock times: the entry's write date
// and time, and its access date (no time of day), read in the local time
// zone as the listings show them.
#ifndef UNDELEX_ENGINE_SAVE_ITEM_TIMES_H_
#define UNDELEX_ENGINE_SAVE_ITEM_TIMES_H_

#include <ctime>
#include <optional>
#include <string>

#include "interfaces/records.h"

namespace undel {

// One time that a file system recorded; absent when it held none.
struct ItemTimes {
  std::optional<timespec> modified;
  std::optional<timespec> accessed;
};

// The recorded times of `node` (an entry of the tree's `entryKind`). A time
// the volume does not hold is absent: an NTFS time of 0, a FAT date of 0 or
// an impossible FAT date or time. The scanner's made-up folders ("$Unknow
// Folder", Dir<N>) have no recorded times at all: their entries hold the
// time of the scan, or other values, in the time fields.
ItemTimes RecordedTimesOf(const ResultNode& node, int32_t entryKind);

// Sets the present times of `times` on the item at `path` (a symlink there
// is not followed); an absent time keeps what the item has. Returns 0, or
// the errno of a failure.
int ApplyTimes(const std::string& path, const ItemTimes& times);

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_ITEM_TIMES_H_
