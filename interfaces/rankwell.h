// Rankwell (librankwell.so): tables of records ("lists") with numbered,
// typed fields, sorted by several keys and read back row by row.
//
// The console fills a list and sorts it; the engine reads the same list by
// its handle (it loads this library by file name at run time and looks up
// GetListCount and GetSortValueN). Lists live until DeleteAll or the end of
// the process.
//
// Conventions:
// - C linkage. Operations answer 1 when done and 0 when refused: an unknown
//   list handle, a row or field number out of range, a null argument, a
//   value of the wrong kind. A refused call changes nothing. No exception
//   leaves the library.
// - Fields are numbered from 0 in the order of FieldAdd; rows from 0 in the
//   list's current order (after Sort, the sorted order).
// - Text is NUL-terminated UTF-16 and is kept exactly as given; an integer
//   crosses as the address of 8 bytes (a signed 64-bit value, no alignment
//   needed).
// - Safe for concurrent use: every call holds the library's one lock, so a
//   save worker may read a list while the console's thread works on others.
#ifndef UNDELEX_INTERFACES_RANKWELL_H_
#define UNDELEX_INTERFACES_RANKWELL_H_

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define RANKWELL_API __attribute__((visibility("default")))

// The file the engine loads.
#define RANKWELL_LIBRARY_NAME "librankwell.so"

// Field types of FieldAdd. 11 and 31 are the same kind.
enum {
  kRankwellText = 1,
  kRankwellInteger = 11,
  kRankwellInteger31 = 31,
};

// GetSortValue assumes a destination of this many UTF-16 units (the
// console's buffer): a text comes back cut to one unit less, and NUL-
// terminated. Callers with a smaller buffer use GetSortValueN.
enum { kRankwellSortValueUnits = 5001 };

// Sort directions in the key text.
enum { kRankwellAscending = 1, kRankwellDescending = 2 };

// A new empty list (no fields, no rows). Handles are never 0 and are not
// reused within a process; 0 when no list could be made.
RANKWELL_API uint32_t AddList(void);

// Removes every field definition (the rows stay, without values).
RANKWELL_API uint8_t FieldRemoveall(uint32_t list);

// Appends a field of `typeCode` (kRankwellText, kRankwellInteger or
// kRankwellInteger31); existing rows get an empty text or 0 in it. `name`
// may be null. Other type codes are refused.
RANKWELL_API uint8_t FieldAdd(const char16_t* name, int32_t typeCode,
                              uint32_t list);

// Removes every row; the fields stay.
RANKWELL_API uint8_t ClearList(uint32_t list);

// Appends a row with an empty text or 0 in each field and makes it the
// current row (the one SetValue writes). Sorting keeps the same row current.
RANKWELL_API uint8_t Add(uint32_t list);

// Stores a value in field `field` of the current row: for a text field
// `value` is a NUL-terminated char16_t text, for an integer field the
// address of 8 bytes. Refused without a current row or with a null value.
RANKWELL_API uint8_t SetValue(const void* value, int32_t field, uint32_t list);

// Marks the end of a fill. Kept for the console's call order; the list is
// readable without it.
RANKWELL_API uint8_t UpdateList(uint32_t list);

// The number of rows; 0 for an unknown list.
RANKWELL_API int32_t GetListCount(uint32_t list);

// Copies the value of row `row`, field `field` to `destination`: a text as
// at most kRankwellSortValueUnits - 1 units and a NUL (never half of a
// surrogate pair), an integer as 8 bytes.
RANKWELL_API uint8_t GetSortValue(void* destination, int32_t row, int32_t field,
                                  uint32_t list);

// The same with the destination's size in bytes. Writes nothing beyond
// `capacityBytes`: a text is cut to what fits with its NUL (never half of a
// surrogate pair); an integer is written only when 8 bytes fit. Returns the
// bytes the whole value takes (a text's units and NUL times 2, or 8): larger
// than `capacityBytes` when the text was cut or the integer not written.
// 0 when refused (and then nothing is written).
RANKWELL_API uint32_t GetSortValueN(void* destination, uint32_t capacityBytes,
                                    int32_t row, int32_t field, uint32_t list);

// Replaces the value of row `row`, field `field`; `value` as for SetValue.
RANKWELL_API uint8_t SetSortValue(const void* value, int32_t row, int32_t field,
                                  uint32_t list);

// Reorders the rows. `keys` lists `keyCount` keys separated by ",", each a
// field number and a direction joined by "|" ("2|1,0|2": field 2 ascending,
// then field 0 descending); earlier keys decide first. Rows with equal keys
// keep their order. Texts compare without regard to case first (by the
// upper-case form of each UTF-16 unit), then, when equal so, by their units
// as they are; integers compare as signed 64-bit values. A key text that is
// malformed, names a missing field or a direction other than 1 and 2, or
// does not hold exactly `keyCount` keys is refused.
RANKWELL_API uint8_t Sort(const char16_t* keys, int32_t keyCount,
                          uint32_t list);

// Frees every list; their handles become unknown. Always 1.
RANKWELL_API uint8_t DeleteAll(void);

// The two functions the engine looks up by name.
typedef int32_t (*RankwellGetListCountFn)(uint32_t list);
typedef uint32_t (*RankwellGetSortValueNFn)(void* destination,
                                            uint32_t capacityBytes, int32_t row,
                                            int32_t field, uint32_t list);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // UNDELEX_INTERFACES_RANKWELL_H_
