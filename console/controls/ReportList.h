// The skinned list views in report style over a virtual model: a header
// with the tri-state check box in its first section, whole rows selected
// one at a time, nothing edited, tick pictures in the first column, and
// sorting done by the owner through Rankwell (the header only shows the
// arrow and reports clicks). The folder list and the search list are two.
#ifndef UNDELEX_CONSOLE_CONTROLS_REPORTLIST_H_
#define UNDELEX_CONSOLE_CONTROLS_REPORTLIST_H_

class HeaderCheckBox;
class QAbstractItemModel;
class QTreeView;

// Sets `view` up over `model` and gives it a new HeaderCheckBox, which it
// returns; no column shows the sort arrow yet.
HeaderCheckBox* MakeReportList(QTreeView* view, QAbstractItemModel* model);

// The direction (1 ascending, 2 descending) a click on `column` sorts in
// when `sortColumn` is the column sorted last, in `direction`: the same
// column again sorted 1 or 2 turns round; anything else starts at 1.
int SortDirectionAfterClick(int column, int sortColumn, int direction);

#endif  // UNDELEX_CONSOLE_CONTROLS_REPORTLIST_H_
