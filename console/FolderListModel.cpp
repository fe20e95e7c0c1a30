/*
 * Serves the folder list view from the Rankwell list, keeping only rowCount_ as its size. A row's
 * fields are read with GetSortValue the first time the view asks for it, then held in a bounded
 * QCache keyed by row. BeginFill and EndFill bracket a refill as a model reset and clear the cache
 * on both sides. RowChanged and AllRowsChanged drop cached rows before notifying the view, so the
 * next data() call rereads them.
 */
#include "console/FolderListModel.h"

#include <QColor>

#include "console/FolderListFill.h"
#include "console/UnitfrmInfo.h"
#include "console/controls/StateIconDelegate.h"
#include "console/frmRes.h"
#include "interfaces/rankwell.h"

namespace {

// Rows kept decoded: a few screens of the list.
constexpr int kCachedRows = 256;

const QColor kDeletedFileColour(238, 0, 0);
const QColor kRowColour(51, 51, 51);

}  // namespace

FolderListModel::FolderListModel(QObject* parent)
    : QAbstractTableModel(parent), rows_(kCachedRows) {}

void FolderListModel::BeginFill() {
  beginResetModel();
  rows_.clear();
}

void FolderListModel::EndFill(int rowCount) {
  // A negative count is treated as an empty list.
  rowCount_ = rowCount < 0 ? 0 : rowCount;
  // Cleared again so that no row decoded during the fill survives the reset.
  rows_.clear();
  endResetModel();
}

void FolderListModel::SetRowCount(int rowCount) {
  BeginFill();
  EndFill(rowCount);
}

void FolderListModel::RowChanged(int row) {
  if (row < 0 || row >= rowCount_) return;
  // Dropping the cached row makes the next data() call read the new values from the list.
  rows_.remove(row);
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void FolderListModel::AllRowsChanged() {
  rows_.clear();
  if (rowCount_ == 0) return;
  emit dataChanged(index(0, 0), index(rowCount_ - 1, kColumnCount - 1));
}

void FolderListModel::SetCaptions(const QStringList& captions) {
  captions_ = captions;
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

int64_t FolderListModel::IntegerField(int row, int32_t field) const {
  int64_t value = 0;
  GetSortValue(&value, row, field, list_);
  return value;
}

QString FolderListModel::TextField(int row, int32_t field) const {
  // GetSortValue writes up to kRankwellSortValueUnits units.
  textBuffer_.resize(kRankwellSortValueUnits);
  // A zero result is taken as no value and gives an empty text.
  if (GetSortValue(textBuffer_.data(), row, field, list_) == 0) {
    return QString();
  }
  return QString::fromUtf16(textBuffer_.data());
}

ResultNode* FolderListModel::NodeAt(int row) const {
  if (row < 0 || row >= rowCount_) return nullptr;
  return NodeOfHandle(IntegerField(row, kFieldNode));
}

const FolderListModel::Row* FolderListModel::RowAt(int row) const {
  if (row < 0 || row >= rowCount_) return nullptr;
  // QCache::object returns null for a row that is not held, including one evicted since it was
  // last read.
  if (const Row* cached = rows_.object(row)) return cached;
  auto* values = new Row;
  values->name = TextField(row, kFieldName);
  values->sizeText = TextField(row, kFieldSizeText);
  values->created = TextField(row, kFieldCreated);
  values->modified = TextField(row, kFieldModified);
  values->quality = IntegerField(row, kFieldQuality);
  values->firstCluster = IntegerField(row, kFieldFirstCluster);
  values->icon = IntegerField(row, kFieldIcon);
  values->state = IntegerField(row, kFieldState);
  values->node = IntegerField(row, kFieldNode);
  values->isDeletedFile = IntegerField(row, kFieldKind) == kRowFile &&
                          IntegerField(row, kFieldDeleted) == kRowDeleted;
  rows_.insert(row, values);
  // QCache owns the Row once it is inserted, so the pointer is taken back from the cache.
  return rows_.object(row);
}

int FolderListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has rows.
  return parent.isValid() ? 0 : rowCount_;
}

int FolderListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant FolderListModel::data(const QModelIndex& index, int role) const {
  const Row* row = RowAt(index.row());
  if (row == nullptr) return QVariant();
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      switch (column) {
        case kColumnName:
          return row->name;
        case kColumnSize:
          return row->sizeText;
        case kColumnCreated:
          return row->created;
        case kColumnModified:
          return row->modified;
        case kColumnState:
          // The quality number becomes its word through the main form, or an empty text when that
          // form does not exist.
          return FrmInfo() != nullptr
                     ? FrmInfo()->GetGoodStr(static_cast<int>(row->quality))
                     : QString();
        case kColumnFirstCluster:
          return QString::number(row->firstCluster);
      }
      return QVariant();
    case Qt::DecorationRole:
      if (column != kColumnName || FrmResource() == nullptr) return QVariant();
      return FrmResource()->ItemIcon(static_cast<int>(row->icon));
    case kStateIconRole:
      if (column != kColumnName) return QVariant();
      return static_cast<int>(row->state);
    case Qt::ForegroundRole:
      // Only deleted files are coloured; deleted folders keep the normal row colour.
      return row->isDeletedFile ? kDeletedFileColour : kRowColour;
    case Qt::TextAlignmentRole:
      if (column == kColumnSize || column == kColumnFirstCluster) {
        return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
      }
      return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    case kNodeRole:
      // The stored integer is turned back into the node pointer for kNodeRole.
      return QVariant::fromValue(static_cast<void*>(NodeOfHandle(row->node)));
  }
  return QVariant();
}

QVariant FolderListModel::headerData(int section, Qt::Orientation orientation,
                                     int role) const {
  if (orientation != Qt::Horizontal) return QVariant();
  // QStringList::value gives an empty text for a section that has no caption.
  if (role == Qt::DisplayRole) return captions_.value(section);
  if (role == Qt::TextAlignmentRole &&
      (section == kColumnSize || section == kColumnFirstCluster)) {
    return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
  }
  return QVariant();
}
