/*
 * Sets up the report-style tree views and provides the helpers their owners use for sorting and
 * for presses. MakeReportList installs the check-box header and the state-icon delegate.
 * StepSortColumn updates the owner's sort column and direction and mirrors them in the header's
 * arrow. TakePressedRow and IsOnStateIcon turn a press position into a row and say whether it hit
 * the tick picture.
 */
#include "console/controls/ReportList.h"

#include <QEvent>
#include <QHeaderView>
#include <QPoint>
#include <QTreeView>

#include "console/controls/HeaderCheckBox.h"
#include "console/controls/StateIconDelegate.h"

namespace {

constexpr int kAscending = 1;
constexpr int kDescending = 2;

}  // namespace

HeaderCheckBox* MakeReportList(QTreeView* view, QAbstractItemModel* model) {
  auto* header = new HeaderCheckBox(view);
  view->setHeader(header);
  view->setModel(model);
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setItemDelegateForColumn(0, new StateIconDelegate(view));
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  // The owner sorts through Rankwell: the view's own sorting stays off, the
  // header shows the arrow and reports clicks.
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // Column -1 shows no arrow until the first StepSortColumn.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  return header;
}

void WidenColumnsToCaptions(QTreeView* view) {
  QHeaderView* header = view->header();
  for (int column = 0; column < header->count(); ++column) {
    // The hint includes the sort arrow and, for the first section, the check box. Columns only
    // grow here and never shrink.
    const int needed = header->sectionSizeHint(column);
    if (view->columnWidth(column) < needed) {
      view->setColumnWidth(column, needed);
    }
  }
}

int SortDirectionAfterClick(int column, int sortColumn, int direction) {
  if (column == sortColumn &&
      (direction == kAscending || direction == kDescending)) {
    // 1 + 2 - direction swaps the two values: 1 becomes 2 and 2 becomes 1.
    return kAscending + kDescending - direction;
  }
  // A new column, or the same column with any other stored value such as 0, starts at 1.
  return kAscending;
}

void StepSortColumn(QHeaderView* header, int column, int& sortColumn,
                    int& direction) {
  direction = SortDirectionAfterClick(column, sortColumn, direction);
  sortColumn = column;
  header->setSortIndicator(column, direction == kAscending
                                       ? Qt::AscendingOrder
                                       : Qt::DescendingOrder);
}

bool IsMousePress(const QEvent* event) {
  return event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick;
}

int TakePressedRow(QTreeView* view, const QPoint& at) {
  const QModelIndex index = view->indexAt(at);
  if (!index.isValid()) return -1;
  const int row = index.row();
  // Column 0 is made current so the selection covers the whole row, whichever cell was hit.
  view->setCurrentIndex(view->model()->index(row, 0));
  return row;
}

bool IsOnStateIcon(const QTreeView* view, int row, const QPoint& at) {
  const QModelIndex firstCell = view->model()->index(row, 0);
  // The hit test uses the first cell's on-screen rectangle, the same rectangle the delegate paints
  // the icon into.
  return StateIconRect(view->visualRect(firstCell)).contains(at);
}
