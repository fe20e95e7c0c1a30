// The skinned list views in report style over a virtual model: a header
// with the tri-state check box in its first section, whole rows selected
// one at a time, nothing edited, tick pictures in the first column, and
// sorting done by the owner through Rankwell (the header only shows the
// arrow and reports clicks). The folder list and the search list are two.
#ifndef UNDELEX_CONSOLE_CONTROLS_REPORTLIST_H_
#define UNDELEX_CONSOLE_CONTROLS_REPORTLIST_H_

class HeaderCheckBox;
class QAbstractItemModel;
class QEvent;
class QHeaderView;
class QPoint;
class QTreeView;

// Sets `view` up over `model` and gives it a new HeaderCheckBox, which it
// returns; no column shows the sort arrow yet.
HeaderCheckBox* MakeReportList(QTreeView* view, QAbstractItemModel* model);

// The direction (1 ascending, 2 descending) a click on `column` sorts in
// when `sortColumn` is the column sorted last, in `direction`: the same
// column again sorted 1 or 2 turns round; anything else starts at 1.
int SortDirectionAfterClick(int column, int sortColumn, int direction);
// A click on `column`, whose own last direction is `direction`: that
// direction steps as above, `sortColumn` becomes `column`, and `header`
// shows the arrow of the new direction.
// Columns narrower than their caption (with the sort arrow) grow to fit
// it: a caption cut to "Date Createc" or "st Cluster" helps no one, and a
// translation may be longer than the English. Call after the captions
// change.
void WidenColumnsToCaptions(QTreeView* view);
void StepSortColumn(QHeaderView* header, int column, int& sortColumn,
                    int& direction);

// Whether `event` is a button press the lists and the tree act on: a press
// or the second press of a double click.
bool IsMousePress(const QEvent* event);

// A press at `at` (viewport coordinates) in `view`: the row under it
// becomes the current one and is returned; -1 when the press hits no row.
int TakePressedRow(QTreeView* view, const QPoint& at);
// Whether `at` lies on the state icon drawn in the first column of `row`.
bool IsOnStateIcon(const QTreeView* view, int row, const QPoint& at);

#endif  // UNDELEX_CONSOLE_CONTROLS_REPORTLIST_H_
