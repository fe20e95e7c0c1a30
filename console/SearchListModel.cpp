/*
 * Builds the search page's column layout and hands it to the shared Rankwell list model, which
 * does all the work of showing searchList.
 */
#include "console/SearchListModel.h"

#include "console/SearchListFill.h"

namespace {

using Kind = RankwellListColumn::Kind;

// The six columns must stay in the order of SearchListModel::Column (path, name, state, size,
// created, modified), which is how views address them; the icon, tick and node fields come after
// the columns.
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
