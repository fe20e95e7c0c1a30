/*
 * Implements the record list: how caller values are read from and written to raw memory, how rows
 * and fields stay the same width, and how rows are sorted. AddField appends a cell to every
 * existing row and AddRow copies each field's empty value, so every row holds one cell per field.
 * Sort checks its keys, builds a stable permutation of row indices, then moves the rows into that
 * order and carries the current row along.
 */
#include "rankwell/record_list.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "interfaces/rankwell.h"
#include "rankwell/text_order.h"

namespace rankwell {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// The caller's memory is read unit by unit with memcpy: nothing says its
// text or its integer is aligned.
std::u16string ReadCallerText(const void* value) {
  const auto* bytes = static_cast<const unsigned char*>(value);
  std::u16string text;
  // The loop stops only at a zero unit, so the caller's text must be NUL-terminated.
  for (size_t i = 0;; ++i) {
    char16_t unit;
    std::memcpy(&unit, bytes + i * sizeof(unit), sizeof(unit));
    if (unit == 0) return text;
    text.push_back(unit);
  }
}

int64_t ReadCallerInteger(const void* value) {
  int64_t integer;
  std::memcpy(&integer, value, sizeof(integer));
  return integer;
}

uint32_t WriteText(const std::u16string& text, void* destination,
                   size_t capacityBytes) {
  const size_t capacityUnits = capacityBytes / sizeof(char16_t);
  // The full size counts the NUL; it is returned even when truncated, so a caller can compare it
  // with its capacity.
  const size_t wholeBytes = (text.size() + 1) * sizeof(char16_t);
  const uint32_t whole =
      wholeBytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(wholeBytes);
  if (capacityUnits == 0) return whole;  // not even room for the NUL
  // Example: capacity 10 bytes gives 5 units; a 7-unit text keeps 4, or 3 if unit 3 is a high
  // surrogate; then a NUL is written and 16 is returned.
  size_t count = std::min(text.size(), capacityUnits - 1);
  // Half of a surrogate pair would be a broken character.
  if (count > 0 && count < text.size() && IsHighSurrogate(text[count - 1])) {
    --count;
  }
  auto* out = static_cast<unsigned char*>(destination);
  std::memcpy(out, text.data(), count * sizeof(char16_t));
  const char16_t terminator = 0;
  std::memcpy(out + count * sizeof(char16_t), &terminator, sizeof(terminator));
  return whole;
}

// One key of a sort, with what its comparisons need.
struct KeyColumn {
  int32_t field;
  bool descending;
  bool isText;
  std::vector<std::u16string> upper;  // texts only: each row's upper case
};

}  // namespace

Cell ReadCallerValue(const void* value, const Cell& kind) {
  if (std::holds_alternative<std::u16string>(kind)) {
    return ReadCallerText(value);
  }
  return ReadCallerInteger(value);
}

uint32_t WriteCell(const Cell& cell, void* destination, size_t capacityBytes) {
  if (const auto* text = std::get_if<std::u16string>(&cell)) {
    return WriteText(*text, destination, capacityBytes);
  }
  const int64_t integer = std::get<int64_t>(cell);
  // An integer is written whole or not at all; 8 is returned either way.
  if (capacityBytes >= sizeof(integer)) {
    std::memcpy(destination, &integer, sizeof(integer));
  }
  return sizeof(integer);
}

void RecordList::RemoveAllFields() {
  fields_.clear();
  for (std::vector<Cell>& row : rows_) row.clear();
}

bool RecordList::AddField(std::u16string name, int32_t typeCode) {
  Cell empty;
  switch (typeCode) {
    case kRankwellText:
      empty = std::u16string();
      break;
    case kRankwellInteger:
    case kRankwellInteger31:
      empty = int64_t{0};
      break;
    default:
      return false;
  }
  // Field numbers cross as signed 32 bits, so the count stays at or below INT32_MAX.
  if (fields_.size() >= static_cast<size_t>(INT32_MAX)) return false;
  // Every vector is reserved first, so a failed allocation throws before any row has grown, and
  // the rows and fields_ keep equal widths.
  fields_.reserve(fields_.size() + 1);
  for (std::vector<Cell>& row : rows_) row.reserve(fields_.size() + 1);
  // Nothing below allocates beyond what was reserved.
  for (std::vector<Cell>& row : rows_) row.push_back(empty);
  fields_.push_back(Field{std::move(name), std::move(empty)});
  return true;
}

void RecordList::RemoveAllRows() {
  rows_.clear();
  // No rows remain, so no row can stay current.
  currentRow_.reset();
}

bool RecordList::AddRow() {
  if (rows_.size() >= kMostRows) return false;
  std::vector<Cell> row;
  row.reserve(fields_.size());
  for (const Field& field : fields_) row.push_back(field.empty);
  rows_.push_back(std::move(row));
  // The new row becomes current; SetValue writes into it through CurrentCell.
  currentRow_ = rows_.size() - 1;
  return true;
}

const Cell* RecordList::CellAt(int32_t row, int32_t field) const {
  if (row < 0 || field < 0 || static_cast<size_t>(row) >= rows_.size()) {
    return nullptr;
  }
  const std::vector<Cell>& cells = rows_[static_cast<size_t>(row)];
  if (static_cast<size_t>(field) >= cells.size()) return nullptr;
  return &cells[static_cast<size_t>(field)];
}

Cell* RecordList::CellAt(int32_t row, int32_t field) {
  // The const_cast is valid because this overload runs only on a non-const list.
  return const_cast<Cell*>(std::as_const(*this).CellAt(row, field));
}

Cell* RecordList::CurrentCell(int32_t field) {
  if (!currentRow_) return nullptr;
  return CellAt(static_cast<int32_t>(*currentRow_), field);
}

bool RecordList::Sort(const std::vector<SortKey>& keys) {
  std::vector<KeyColumn> columns;
  for (const SortKey& key : keys) {
    // All keys are checked before anything moves, so a false return leaves the rows and current
    // row unchanged.
    if (key.field < 0 || static_cast<size_t>(key.field) >= fields_.size()) {
      return false;
    }
    KeyColumn column{
        key.field,
        key.descending,
        std::holds_alternative<std::u16string>(fields_[key.field].empty),
        {}};
    // Upper-case forms made once per row, not once per comparison.
    if (column.isText) {
      column.upper.reserve(rows_.size());
      for (const std::vector<Cell>& row : rows_) {
        column.upper.push_back(
            UpperText(std::get<std::u16string>(row[key.field])));
      }
    }
    columns.push_back(std::move(column));
  }

  auto compare = [&](size_t a, size_t b) {
    for (const KeyColumn& column : columns) {
      const Cell& cellA = rows_[a][column.field];
      const Cell& cellB = rows_[b][column.field];
      int order;
      if (!column.isText) {
        const int64_t x = std::get<int64_t>(cellA);
        const int64_t y = std::get<int64_t>(cellB);
        order = x < y ? -1 : (x > y ? 1 : 0);
      } else {
        order = CompareTexts(std::get<std::u16string>(cellA), column.upper[a],
                             std::get<std::u16string>(cellB), column.upper[b]);
      }
      // The first key with a difference decides, and descending reverses it. If every key is
      // equal, false is returned and stable_sort keeps the earlier row first.
      if (order != 0) return column.descending ? order > 0 : order < 0;
    }
    return false;
  };
  // Indices are sorted instead of rows, so column.upper stays indexed by the original row number
  // during comparisons.
  std::vector<size_t> order(rows_.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), compare);

  std::vector<std::vector<Cell>> sorted;
  sorted.reserve(rows_.size());
  std::optional<size_t> current;
  for (size_t position = 0; position < order.size(); ++position) {
    // Example: if the current row was 2 and order is {2,0,1}, it becomes row 0.
    if (currentRow_ && order[position] == *currentRow_) current = position;
    sorted.push_back(std::move(rows_[order[position]]));
  }
  rows_.swap(sorted);
  currentRow_ = current;
  return true;
}

}  // namespace rankwell
