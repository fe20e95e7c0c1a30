/*
 * Gives the search page's list model its six columns over searchList and shortens what the path
 * column shows. Until SetRootPath receives a non-empty path, every path shows whole.
 */
#include "console/lists/SearchListModel.h"

#include <QFileInfo>

#include "console/lists/SearchListFill.h"

namespace {

using Kind = RankwellListColumn::Kind;

RankwellListLayout SearchListLayout() {
  return RankwellListLayout{
      {
          {Kind::kText, kSearchFieldPath},
          {Kind::kText, kSearchFieldName},
          {Kind::kQualityWord, kSearchFieldQuality},
          {Kind::kText, kSearchFieldSizeText, true},
          {Kind::kText, kSearchFieldCreated},
          {Kind::kText, kSearchFieldModified},
      },
      kSearchFieldIcon,
      kSearchFieldTick,
      kSearchFieldNode,
  };
}

}  // namespace

SearchListModel::SearchListModel(QObject* parent)
    : RankwellListModel(SearchListLayout(), parent) {}

// Example: "/mnt/imgs/sample.img/" loses its trailing slash, keeps the name "sample.img" and gets
// the label "sample.img/". A root of "/" stops chopping at size 1, has an empty file name and
// keeps "/" itself as the label.
void SearchListModel::SetRootPath(const QString& rootPath) {
  rootPath_ = rootPath;
  QString name = rootPath;
  while (name.size() > 1 && name.endsWith(QLatin1Char('/'))) name.chop(1);
  name = QFileInfo(name).fileName();
  rootLabel_ = name.isEmpty() ? rootPath : name + QLatin1Char('/');
}

QVariant SearchListModel::data(const QModelIndex& index, int role) const {
  QVariant value = RankwellListModel::data(index, role);
  // Only the shown text changes, so the tooltip role and sorting by the list's field keep the
  // whole path.
  if (role == Qt::DisplayRole && index.column() == kColumnPath &&
      !rootPath_.isEmpty()) {
    const QString path = value.toString();
    if (path.startsWith(rootPath_)) {
      return rootLabel_ + path.mid(rootPath_.size());
    }
  }
  return value;
}
