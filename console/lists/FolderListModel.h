// The folder list's virtual model: the shared Rankwell list model with the
// folder list's six columns over folderList. Deleted files are drawn in red.
#ifndef UNDELEX_CONSOLE_LISTS_FOLDERLISTMODEL_H_
#define UNDELEX_CONSOLE_LISTS_FOLDERLISTMODEL_H_

#include "console/lists/RankwellListModel.h"

class FolderListModel : public RankwellListModel {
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

  explicit FolderListModel(QObject* parent = nullptr);

 protected:
  bool IsMarkedRow(int row) const override;
};

#endif  // UNDELEX_CONSOLE_LISTS_FOLDERLISTMODEL_H_
