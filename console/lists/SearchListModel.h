// The search list's virtual model: the shared Rankwell list model with the
// search page's six columns over searchList. Every row is a deleted file,
// drawn in the list's font colour. The path column shows a folder from the
// scanned drive's own name on ("sample.img/Photos/") rather than the whole
// path of the image or mount point before it, which would fill the column;
// its tooltip and the list itself keep the whole path.
#ifndef UNDELEX_CONSOLE_LISTS_SEARCHLISTMODEL_H_
#define UNDELEX_CONSOLE_LISTS_SEARCHLISTMODEL_H_

#include "console/lists/RankwellListModel.h"

class SearchListModel : public RankwellListModel {
  Q_OBJECT
 public:
  enum Column : int {
    kColumnPath = 0,
    kColumnName,
    kColumnState,
    kColumnSize,
    kColumnCreated,
    kColumnModified,
    kColumnCount,
  };

  explicit SearchListModel(QObject* parent = nullptr);

  // The path every row's folder begins with (the result tree's root, as
  // the search list holds it).
  void SetRootPath(const QString& rootPath);
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QString rootPath_;
  QString rootLabel_;  // the root's last name, with "/"
};

#endif  // UNDELEX_CONSOLE_LISTS_SEARCHLISTMODEL_H_
