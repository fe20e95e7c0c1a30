// A virtual table model over a Rankwell list: it holds only the row count
// and reads each row from the list when the view asks for it, so a list of
// any size costs the view nothing until its rows are painted. A few rows are
// kept decoded while the view paints them; the cache is dropped whenever
// the list changes. The folder list and the search list are two layouts of
// it: which field each column shows and how, and which fields hold the
// row's picture, state icon and node.
#ifndef UNDELEX_CONSOLE_LISTS_RANKWELLLISTMODEL_H_
#define UNDELEX_CONSOLE_LISTS_RANKWELLLISTMODEL_H_

#include <QAbstractTableModel>
#include <QCache>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "interfaces/records.h"

// One column of a list: the field it shows and how.
struct RankwellListColumn {
  enum class Kind {
    kText,         // a text field as it is
    kQualityWord,  // an integer field 0..4 as its quality word (LabNa ...)
    kNumber,       // an integer field as a decimal number
  };
  Kind kind;
  int32_t field;
  bool rightAligned = false;
};

struct RankwellListLayout {
  std::vector<RankwellListColumn> columns;
  // Integer fields shown in the first column: the picture number (IconIndex)
  // and the state icon (tick, or 4 when it cannot be ticked); the node
  // handle behind the row.
  int32_t pictureField;
  int32_t stateField;
  int32_t nodeField;
};

class RankwellListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Item data role of a row's ResultNode* (as a void*).
  static constexpr int kNodeRole = Qt::UserRole;

  RankwellListModel(RankwellListLayout layout, QObject* parent);

  // The Rankwell list the rows come from.
  void SetList(uint32_t list) { list_ = list; }
  uint32_t List() const { return list_; }

  // Around a refill of the list: the view reads nothing between the two,
  // and afterwards it holds `rowCount` rows.
  void BeginFill();
  void EndFill(int rowCount);
  // The row count becomes `rowCount` (0 empties the view).
  void SetRowCount(int rowCount);
  // Empties the Rankwell list itself and the view with it.
  void EmptyList();
  // One row's values changed in the list.
  void RowChanged(int row);
  // Values or the order of all rows changed (a sort, a tick of all rows, a
  // language change of the words the rows show).
  void AllRowsChanged();

  // The column captions, in column order.
  void SetCaptions(const QStringList& captions);

  // Field values of a row, read from the list.
  int64_t IntegerField(int row, int32_t field) const;
  QString TextField(int row, int32_t field) const;
  ResultNode* NodeAt(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index,
                int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 protected:
  // Whether `row` is drawn in the marking colour (red) rather than the
  // list's font colour. No row is, unless a layout says otherwise.
  virtual bool IsMarkedRow(int row) const;

 private:
  // What the view shows of one row: per column its text or its integer.
  struct Row {
    std::vector<QString> texts;
    std::vector<int64_t> numbers;
    int64_t picture = 0;
    int64_t state = 0;
    int64_t node = 0;
    bool marked = false;
  };
  const Row* RowAt(int row) const;
  QString CellText(const Row& row, int column) const;

  const RankwellListLayout layout_;
  uint32_t list_ = 0;
  int rowCount_ = 0;
  QStringList captions_;
  mutable QCache<int, Row> rows_;
  mutable std::vector<char16_t> textBuffer_;
};

#endif  // UNDELEX_CONSOLE_LISTS_RANKWELLLISTMODEL_H_
