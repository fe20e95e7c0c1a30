/*
 * Sets up the folder list model. FolderListLayout maps the six shown columns onto folderList
 * fields, with size and first cluster right-aligned and quality shown as a word. IsMarkedRow marks
 * the rows that are deleted files.
 */
#include "console/lists/FolderListModel.h"

#include "console/lists/FolderListFill.h"

namespace {

using Kind = RankwellListColumn::Kind;

RankwellListLayout FolderListLayout() {
  return RankwellListLayout{
      {
          {Kind::kText, kFieldName},
          {Kind::kText, kFieldSizeText, true},
          {Kind::kText, kFieldCreated},
          {Kind::kText, kFieldModified},
          {Kind::kQualityWord, kFieldQuality},
          {Kind::kNumber, kFieldFirstCluster, true},
      },
      kFieldIcon,
      kFieldState,
      kFieldNode,
  };
}

}  // namespace

FolderListModel::FolderListModel(QObject* parent)
    : RankwellListModel(FolderListLayout(), parent) {}

bool FolderListModel::IsMarkedRow(int row) const {
  return IntegerField(row, kFieldKind) == kRowFile &&
         IntegerField(row, kFieldDeleted) == kRowDeleted;
}
