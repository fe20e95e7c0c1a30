// The search list's virtual model: the shared Rankwell list model with the
// search page's six columns over searchList. Every row is a deleted file,
// drawn in the list's font colour.
#ifndef UNDELEX_CONSOLE_SEARCHLISTMODEL_H_
#define UNDELEX_CONSOLE_SEARCHLISTMODEL_H_

#include "console/RankwellListModel.h"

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
};

#endif  // UNDELEX_CONSOLE_SEARCHLISTMODEL_H_
