// The folder list's virtual model: it holds only the row count and reads
// each row from folderList when the view asks for it, so a folder of any
// size costs the view nothing until its rows are painted. A few rows are
// kept decoded while the view paints them; the cache is dropped whenever
// the list changes.
#ifndef UNDELEX_CONSOLE_FOLDERLISTMODEL_H_
#define UNDELEX_CONSOLE_FOLDERLISTMODEL_H_

#include <QAbstractTableModel>
#include <QCache>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "interfaces/records.h"

class FolderListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column : int {
    kColumnName = 0,
    kColumnSize,
    kColumnCreated,
    kColumnModified,
    kColumnState,
    kColumnFirstCluster,
    kColumnCount,
  };
  // Item data role of a row's ResultNode* (as a void*).
  static constexpr int kNodeRole = Qt::UserRole;

  explicit FolderListModel(QObject* parent = nullptr);

  // The Rankwell list the rows come from.
  void SetList(uint32_t list) { list_ = list; }
  uint32_t List() const { return list_; }

  // Around a refill of the list: the view reads nothing between the two,
  // and afterwards it holds `rowCount` rows.
  void BeginFill();
  void EndFill(int rowCount);
  // The row count becomes `rowCount` (0 empties the view).
  void SetRowCount(int rowCount);
  // One row's values changed in the list.
  void RowChanged(int row);
  // Values or the order of all rows changed (a sort, a tick of all rows).
  void AllRowsChanged();

  // The column captions (LabFilename ... LabFirstcluster).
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

 private:
  // What the view shows of one row.
  struct Row {
    QString name;
    QString sizeText;
    QString created;
    QString modified;
    int64_t quality = 0;
    int64_t firstCluster = 0;
    int64_t icon = 0;
    int64_t state = 0;
    int64_t node = 0;
    bool isDeletedFile = false;
  };
  const Row* RowAt(int row) const;

  uint32_t list_ = 0;
  int rowCount_ = 0;
  QStringList captions_;
  mutable QCache<int, Row> rows_;
  mutable std::vector<char16_t> textBuffer_;
};

#endif  // UNDELEX_CONSOLE_FOLDERLISTMODEL_H_
