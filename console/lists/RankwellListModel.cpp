/*
 * A virtual table model over a Rankwell list. Rows are not copied up front; each is read on demand
 * through GetSortValue, decoded per layout column into a Row and kept in a small cache. BeginFill
 * and EndFill bracket a fill, resetting the model and dropping the cache. RowChanged and
 * AllRowsChanged drop cached rows and tell views to repaint. Subclasses supply the layout and may
 * mark rows through IsMarkedRow.
 */
#include "console/lists/RankwellListModel.h"

#include <QColor>
#include <utility>

#include "console/controls/StateIconDelegate.h"
#include "console/lists/ListRows.h"
#include "console/skin/Pictures.h"
#include "console/support/TextTable.h"
#include "interfaces/rankwell.h"

namespace {

// Rows kept decoded: a few screens of the list.
constexpr int kCachedRows = 256;

// Text colour of the rows IsMarkedRow marks, and of all other rows.
const QColor kMarkedRowColour(238, 0, 0);
const QColor kRowColour(51, 51, 51);

}  // namespace

// rows_ is a QCache with a cost limit of kCachedRows; each row is inserted at the default cost of
// 1, so at most 256 rows stay decoded.
RankwellListModel::RankwellListModel(RankwellListLayout layout, QObject* parent)
    : QAbstractTableModel(parent),
      layout_(std::move(layout)),
      rows_(kCachedRows) {}

// The cache is cleared inside the reset, so no view reads rows from before the refill.
void RankwellListModel::BeginFill() {
  beginResetModel();
  rows_.clear();
}

void RankwellListModel::EndFill(int rowCount) {
  // A negative count is taken as 0.
  rowCount_ = rowCount < 0 ? 0 : rowCount;
  rows_.clear();
  endResetModel();
}

void RankwellListModel::SetRowCount(int rowCount) {
  // A reset with no fill in between: views drop everything and read the new number of rows afresh.
  BeginFill();
  EndFill(rowCount);
}

void RankwellListModel::EmptyList() {
  BeginFill();
  ClearList(list_);
  EndFill(0);
}

void RankwellListModel::RowChanged(int row) {
  if (row < 0 || row >= rowCount_) return;
  // Only this row's cached values are dropped, so the next paint decodes it from the list again.
  rows_.remove(row);
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RankwellListModel::AllRowsChanged() {
  rows_.clear();
  if (rowCount_ == 0) return;
  emit dataChanged(index(0, 0), index(rowCount_ - 1, columnCount() - 1));
}

void RankwellListModel::SetCaptions(const QStringList& captions) {
  captions_ = captions;
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int64_t RankwellListModel::IntegerField(int row, int32_t field) const {
  int64_t value = 0;
  GetSortValue(&value, row, field, list_);
  return value;
}

QString RankwellListModel::TextField(int row, int32_t field) const {
  // GetSortValue writes up to kRankwellSortValueUnits units.
  textBuffer_.resize(kRankwellSortValueUnits);
  // A zero result from GetSortValue gives an empty text. textBuffer_ is one buffer reused by every
  // call, and QString::fromUtf16 copies out of it.
  if (GetSortValue(textBuffer_.data(), row, field, list_) == 0) {
    return QString();
  }
  return QString::fromUtf16(textBuffer_.data());
}

ResultNode* RankwellListModel::NodeAt(int row) const {
  if (row < 0 || row >= rowCount_) return nullptr;
  return NodeOfHandle(IntegerField(row, layout_.nodeField));
}

bool RankwellListModel::IsMarkedRow(int /*row*/) const { return false; }

const RankwellListModel::Row* RankwellListModel::RowAt(int row) const {
  if (row < 0 || row >= rowCount_) return nullptr;
  // A cached row is returned as it is; on a miss, the row's fields are decoded once.
  if (const Row* cached = rows_.object(row)) return cached;
  auto* values = new Row;
  const size_t columns = layout_.columns.size();
  values->texts.resize(columns);
  values->numbers.resize(columns);
  for (size_t column = 0; column < columns; ++column) {
    const RankwellListColumn& columnLayout = layout_.columns[column];
    // Text columns keep their text. Quality-word and number columns keep the integer, which
    // CellText turns into a word or digits when the row is painted.
    if (columnLayout.kind == RankwellListColumn::Kind::kText) {
      values->texts[column] = TextField(row, columnLayout.field);
    } else {
      values->numbers[column] = IntegerField(row, columnLayout.field);
    }
  }
  values->picture = IntegerField(row, layout_.pictureField);
  values->state = IntegerField(row, layout_.stateField);
  values->node = IntegerField(row, layout_.nodeField);
  values->marked = IsMarkedRow(row);
  // QCache owns the row from here on and deletes it when it is evicted, so data() uses the
  // returned pointer before any further RowAt call.
  rows_.insert(row, values);
  return rows_.object(row);
}

// The words are looked up as the row is painted, so that a language change
// reaches the rows with a repaint.
QString RankwellListModel::CellText(const Row& row, int column) const {
  const size_t at = static_cast<size_t>(column);
  switch (layout_.columns[at].kind) {
    case RankwellListColumn::Kind::kText:
      return row.texts[at];
    case RankwellListColumn::Kind::kQualityWord:
      // The quality words come from FrmInfo; without it the cell is empty.
      return FrmInfo() != nullptr
                 ? FrmInfo()->GetGoodStr(static_cast<int>(row.numbers[at]))
                 : QString();
    case RankwellListColumn::Kind::kNumber:
      return QString::number(row.numbers[at]);
  }
  return QString();
}

int RankwellListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invalid root index has rows or columns.
  return parent.isValid() ? 0 : rowCount_;
}

int RankwellListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(layout_.columns.size());
}

QVariant RankwellListModel::data(const QModelIndex& index, int role) const {
  const int column = index.column();
  if (column < 0 || column >= columnCount()) return QVariant();
  const Row* row = RowAt(index.row());
  if (row == nullptr) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      return CellText(*row, column);
    case Qt::ToolTipRole:
      // A name or path cut by its column can be read whole.
      return CellText(*row, column);
    case Qt::DecorationRole:
      // Only the first column shows the item picture and the state icon.
      if (column != 0 || FrmResource() == nullptr) return QVariant();
      return FrmResource()->ItemIcon(static_cast<int>(row->picture));
    case kStateIconRole:
      if (column != 0) return QVariant();
      return static_cast<int>(row->state);
    case Qt::ForegroundRole:
      return row->marked ? kMarkedRowColour : kRowColour;
    case Qt::TextAlignmentRole:
      if (layout_.columns[static_cast<size_t>(column)].rightAligned) {
        return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
      }
      return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    // kNodeRole gives views the row's node pointer, decoded from the cached handle.
    case kNodeRole:
      return QVariant::fromValue(static_cast<void*>(NodeOfHandle(row->node)));
  }
  return QVariant();
}

QVariant RankwellListModel::headerData(int section, Qt::Orientation orientation,
                                       int role) const {
  if (orientation != Qt::Horizontal) return QVariant();
  // captions_.value gives an empty string for sections without a caption.
  if (role == Qt::DisplayRole) return captions_.value(section);
  // Header alignment follows the column's layout, and the bounds check keeps the index into the
  // columns valid.
  if (role == Qt::TextAlignmentRole && section >= 0 &&
      section < columnCount() &&
      layout_.columns[static_cast<size_t>(section)].rightAligned) {
    return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
  }
  return QVariant();
}
