/*
 * Shows one flat, sortable list of found files on a page that covers the result page, with a
 * header check box and Back, Find and Recover buttons. A QTreeView draws the rows through
 * SearchListModel, which reads the shared searchList in TheConsoleState. FillSearchList rebuilds
 * the rows and brings the page to the front; Initscan and Back hide it again. Each tick change is
 * written to the list's tick field, then the row is repainted and the header box is set again so
 * it matches the rows. Mouse and key input on the view reaches the page through an event filter.
 */
#include "console/pages/SearchPage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "console/controls/HeaderCheckBox.h"
#include "console/controls/ReportList.h"
#include "console/lists/ListRows.h"
#include "console/lists/NodeRules.h"
#include "console/lists/SearchListFill.h"
#include "console/lists/SearchListModel.h"
#include "console/pages/ResultPage.h"
#include "console/support/ConsoleHelpers.h"
#include "console/support/ConsoleState.h"
#include "console/support/HourglassCursor.h"
#include "console/support/TextTable.h"
#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"

namespace {

// Pixel widths indexed by column; the array size is tied to kColumnCount, so adding a column
// without adding a width fails to compile.
constexpr std::array<int, SearchListModel::kColumnCount> kColumnWidths = {
    200, 100, 70, 80, 135, 135};

// The searchList field a column sorts by: its own, except Size, which
// sorts by the byte count rather than its text.
int SortFieldOfColumn(int column) {
  // Every other column passes through, so its index is also its field number in searchList.
  return column == SearchListModel::kColumnSize ? kSearchFieldSize : column;
}

// The search list's ticks.
constexpr int kRowUnticked = kUnticked;
constexpr int kRowTicked = kTicked;

}  // namespace

SearchPage::SearchPage(QWidget* parent, ResultPage* resultPage)
    : QWidget(parent), resultPage_(resultPage) {
  setObjectName(QStringLiteral("panMain1"));
  BuildLayout();
  // ResetSortColumns and SetColumnCaptions both use the header and model that BuildLayout creates,
  // so they must run after it.
  ResetSortColumns();
  SetColumnCaptions();
  // The result page owns the context menu, so ticks chosen there and list resets arrive as its
  // signals.
  connect(resultPage_, &ResultPage::searchTickRequested, this,
          &SearchPage::SetMenuTick);
  connect(resultPage_, &ResultPage::searchListReset, this,
          &SearchPage::ClearView);
}

void SearchPage::BuildLayout() {
  searchModel_ = new SearchListModel(this);
  searchModel_->SetList(TheConsoleState().searchList);
  LwVclListView2_ = new QTreeView();
  LwVclListView2_->setObjectName(QStringLiteral("LwVclListView2"));
  LwVclListCheckbox2_ = MakeReportList(LwVclListView2_, searchModel_);
  LwVclListCheckbox2_->setObjectName(QStringLiteral("LwVclListCheckbox2"));
  // Every row can be ticked, so the box is always usable.
  LwVclListCheckbox2_->SetCheckEnabled(true);
  LwVclListCheckbox2_->SetState(kHeaderUnticked);
  for (int column = 0; column < SearchListModel::kColumnCount; ++column) {
    LwVclListView2_->setColumnWidth(column,
                                    kColumnWidths[static_cast<size_t>(column)]);
  }
  // Mouse presses arrive at the viewport and key presses at the view itself, so both need the
  // filter.
  LwVclListView2_->viewport()->installEventFilter(this);
  LwVclListView2_->installEventFilter(this);
  connect(LwVclListCheckbox2_, &QHeaderView::sectionClicked, this,
          &SearchPage::LwVclListView2ColumnClick);
  connect(LwVclListCheckbox2_, &HeaderCheckBox::Lwclick, this,
          &SearchPage::LwVclListCheckbox2Lwclick);

  btnBack1_ = new QPushButton(QStringLiteral("Back"));
  btnBack1_->setObjectName(QStringLiteral("btnBack1"));
  btnSearch1_ = new QPushButton(QStringLiteral("Find"));
  btnSearch1_->setObjectName(QStringLiteral("btnSearch1"));
  btnRecovery1_ = new QPushButton(QStringLiteral("Recover"));
  btnRecovery1_->setObjectName(QStringLiteral("btnRecovery1"));
  connect(btnBack1_, &QPushButton::clicked, this, &SearchPage::btnBack1Click);
  connect(btnSearch1_, &QPushButton::clicked, this, &SearchPage::findRequested);
  connect(btnRecovery1_, &QPushButton::clicked, this,
          &SearchPage::recoverRequested);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(btnBack1_);
  buttons->addWidget(btnSearch1_);
  buttons->addWidget(btnRecovery1_);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(LwVclListView2_, 1);
  page->addLayout(buttons);
}

// ---- Contract with the main window ------------------------------------------

void SearchPage::FillSearchList() {
  ConsoleState& state = TheConsoleState();
  // The header box is reset before the rows are replaced, so it never shows the old list's state
  // over the new rows.
  LwVclListCheckbox2_->SetState(kHeaderUnticked);
  LwVclListCheckbox2_->viewport()->update();
  searchModel_->SetList(state.searchList);
  searchModel_->BeginFill();
  ResetSortColumns();
  ResultNode* first = nullptr;
  // A zero result means there is no first node; first is forced to null so the root path is empty
  // and FillSearchRows gets no node.
  if (GetTreeFirst(&first) == 0) first = nullptr;
  searchModel_->SetRootPath(
      first != nullptr ? SearchRootPath(FoundItemName(*first)) : QString());
  // This count bounds every later row loop on the page and the menu-row check in SetMenuTick.
  state.searchRowCount =
      FillSearchRows(state.searchList, first, state.scanNtfs);
  searchModel_->EndFill(state.searchRowCount);
  show();
  raise();
}

void SearchPage::Initscan() {
  TheConsoleState().searchRowCount = 0;
  ClearView();
  hide();
  lower();
}

void SearchPage::ClearView() { searchModel_->SetRowCount(0); }

void SearchPage::RefreshTexts() {
  SetColumnCaptions();
  searchModel_->AllRowsChanged();
  LwVclListView2_->viewport()->update();
}

void SearchPage::SetColumnCaptions() {
  searchModel_->SetCaptions({Caption("LabPath"), Caption("LabFilename"),
                             Caption("LabFilestatue"), Caption("LabFilesize"),
                             Caption("LabCreatedate"),
                             Caption("LabModifydate")});
  WidenColumnsToCaptions(LwVclListView2_);
}

// ---- Sorting ----------------------------------------------------------------

void SearchPage::ResetSortColumns() {
  // -1 means no column has been sorted since the fill, so the first click on any column starts
  // from the same step.
  sortDirections_.fill(-1);
  sortColumn_ = -1;
  LwVclListCheckbox2_->setSortIndicator(-1, Qt::AscendingOrder);
  LwVclListCheckbox2_->viewport()->update();
}

void SearchPage::LwVclListView2ColumnClick(int column) {
  if (column < 0 || column >= SearchListModel::kColumnCount) return;
  int& direction = sortDirections_[static_cast<size_t>(column)];
  // direction is passed by reference, so the key built next uses the stepped value.
  StepSortColumn(LwVclListCheckbox2_, column, sortColumn_, direction);
  // The key is "field|direction"; column 0 with direction 1 gives "0|1".
  const QString key =
      QStringLiteral("%1|%2").arg(SortFieldOfColumn(column)).arg(direction);
  {
    // The inner block ends the wait cursor once the sort finishes, before the repaint.
    HourglassCursor wait;
    Sort(reinterpret_cast<const char16_t*>(key.utf16()), 1,
         TheConsoleState().searchList);
  }
  searchModel_->AllRowsChanged();
  LwVclListCheckbox2_->viewport()->update();
}

// ---- Ticks ------------------------------------------------------------------

bool SearchPage::AnyRowTicked() const {
  const int rows = TheConsoleState().searchRowCount;
  for (int row = 0; row < rows; ++row) {
    // Stops at the first ticked row, so the cost is only paid in full when nothing is ticked.
    if (searchModel_->IntegerField(row, kSearchFieldTick) == kRowTicked) {
      return true;
    }
  }
  return false;
}

void SearchPage::WriteTick(int row, int tick) {
  const int64_t value = tick;
  SetSortValue(&value, row, kSearchFieldTick, TheConsoleState().searchList);
}

void SearchPage::SetHeaderAfterTick(int newTick) {
  const int rows = TheConsoleState().searchRowCount;
  for (int row = 0; row < rows; ++row) {
    // With three rows where row 0 is unticked, ticking row 1 finds row 0 differing, and the header
    // becomes partly ticked.
    if (searchModel_->IntegerField(row, kSearchFieldTick) != newTick) {
      LwVclListCheckbox2_->SetState(kHeaderPartlyTicked);
      return;
    }
  }
  LwVclListCheckbox2_->SetState(newTick == kRowTicked ? kHeaderTicked
                                                      : kHeaderUnticked);
}

bool SearchPage::eventFilter(QObject* watched, QEvent* event) {
  // The mouse handler gets the press first; a double click opens the preview only if the handler
  // did not consume it.
  if (watched == LwVclListView2_->viewport() && IsMousePress(event)) {
    const bool handled =
        LwVclListView2MouseDown(static_cast<QMouseEvent*>(event));
    // A double click on a row shows the file's preview.
    const QModelIndex current = LwVclListView2_->currentIndex();
    if (!handled && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        current.isValid()) {
      if (const ResultNode* node = searchModel_->NodeAt(current.row())) {
        resultPage_->PreviewFile(*node);
      }
      // The double click is consumed even when NodeAt returns no node.
      return true;
    }
    return handled;
  }
  // Space ticks the current row as a click on its state icon does.
  if (watched == LwVclListView2_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = LwVclListView2_->currentIndex();
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
        current.isValid()) {
      ToggleRowTick(current.row());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SearchPage::ToggleRowTick(int row) {
  // Any value other than ticked counts as unticked, so toggling it gives ticked.
  const int newTick =
      searchModel_->IntegerField(row, kSearchFieldTick) == kRowTicked
          ? kRowUnticked
          : kRowTicked;
  WriteTick(row, newTick);
  searchModel_->RowChanged(row);
  SetHeaderAfterTick(newTick);
}

bool SearchPage::LwVclListView2MouseDown(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // A negative row means the press hit no row; the event is then left to the view.
  const int row = TakePressedRow(LwVclListView2_, at);
  if (row < 0) return false;

  if (event->button() == Qt::RightButton) {
    // 2 marks the search page as the menu's source; SetMenuTick accepts ticks only when this value
    // is set.
    resultPage_->OpenRowMenu(2, row, searchModel_->NodeAt(row),
                             event->globalPosition().toPoint());
    return true;
  }
  if (event->button() != Qt::LeftButton) return false;
  // A left click outside the state icon only selects, which the view does itself.
  if (!IsOnStateIcon(LwVclListView2_, row, at)) return false;
  ToggleRowTick(row);
  return true;
}

void SearchPage::LwVclListCheckbox2Lwclick() {
  const int rows = TheConsoleState().searchRowCount;
  if (rows < 1) return;
  // An unticked header ticks every row; a ticked or partly ticked header unticks every row.
  const int newTick = LwVclListCheckbox2_->State() == kHeaderUnticked
                          ? kRowTicked
                          : kRowUnticked;
  {
    HourglassCursor wait;
    // Painting is paused while ticks are written, and the model announces all rows once at the end
    // instead of once per row.
    LwVclListView2_->setUpdatesEnabled(false);
    for (int row = 0; row < rows; ++row) {
      // Rows that already hold the new tick are not written again.
      if (searchModel_->IntegerField(row, kSearchFieldTick) != newTick) {
        WriteTick(row, newTick);
      }
    }
    searchModel_->AllRowsChanged();
    LwVclListView2_->setUpdatesEnabled(true);
  }
  LwVclListCheckbox2_->SetState(newTick == kRowTicked ? kHeaderTicked
                                                      : kHeaderUnticked);
}

void SearchPage::SetMenuTick(int tick) {
  const ConsoleState& state = TheConsoleState();
  // The menu is shared with the result page, so ticks meant for its rows are ignored here.
  if (state.menuSource != 2) return;
  const int row = state.menuRow;
  // The stored menu row may fall outside a list that has shrunk since the menu opened.
  if (row < 0 || row >= state.searchRowCount) return;
  // Any tick other than ticked is stored as unticked, so only these two values reach the list.
  const int newTick = tick == kRowTicked ? kRowTicked : kRowUnticked;
  HourglassCursor wait;
  WriteTick(row, newTick);
  searchModel_->RowChanged(row);
  SetHeaderAfterTick(newTick);
}

// ---- Back -------------------------------------------------------------------

void SearchPage::btnBack1Click() {
  if (!AskYesNo(window(), Caption("LabBack"))) return;
  // Pending events are handled before the wait cursor appears, so the closed question box can
  // repaint first.
  QCoreApplication::processEvents();
  HourglassCursor wait;
  TheConsoleState().searchRowCount = 0;
  // The row count is zeroed before the list is emptied, so no loop reads rows that are gone.
  searchModel_->EmptyList();
  hide();
  lower();
}
