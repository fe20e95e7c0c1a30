// One list: its typed fields, its rows of values and its current row.
//
// Not safe for concurrent use; the library's lock guards every list.
#ifndef UNDELEX_RANKWELL_RECORD_LIST_H_
#define UNDELEX_RANKWELL_RECORD_LIST_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rankwell/sort_keys.h"

namespace rankwell {

// A value of a row: a text or a signed 64-bit integer, by its field's type.
using Cell = std::variant<std::u16string, int64_t>;

// Reads a caller's value for a field of the kind of `kind`: a NUL-terminated
// char16_t text or the address of 8 bytes.
Cell ReadCallerValue(const void* value, const Cell& kind);

// Writes `cell` to `destination`, never beyond `capacityBytes` (see
// GetSortValueN); returns the bytes the whole value takes.
uint32_t WriteCell(const Cell& cell, void* destination, size_t capacityBytes);

class RecordList {
 public:
  // The largest number of rows: row numbers cross as signed 32 bits.
  static constexpr size_t kMostRows = INT32_MAX;

  void RemoveAllFields();
  bool AddField(std::u16string name, int32_t typeCode);
  void RemoveAllRows();
  bool AddRow();

  size_t rowCount() const { return rows_.size(); }

  // The cell at `row`, `field`, or null when either is out of range.
  const Cell* CellAt(int32_t row, int32_t field) const;
  Cell* CellAt(int32_t row, int32_t field);
  // The cell of the current row, or null.
  Cell* CurrentCell(int32_t field);

  // Reorders the rows, stably; false (and nothing moved) when a key names a
  // missing field.
  bool Sort(const std::vector<SortKey>& keys);

 private:
  struct Field {
    std::u16string name;
    Cell empty;  // the value a new row holds: its type tells the kind
  };

  std::vector<Field> fields_;
  std::vector<std::vector<Cell>> rows_;
  std::optional<size_t> currentRow_;
};

}  // namespace rankwell

#endif  // UNDELEX_RANKWELL_RECORD_LIST_H_
