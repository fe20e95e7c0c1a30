/*
 * Builds the result page and carries out what the main window asks of it at each stage of a scan.
 * The constructor builds the widgets and the menu, then calls Initscan, which needs the model and
 * buttons that BuildLayout made. ShowScanResults rebuilds the tree from the engine's first result
 * node and then selects the first folder through a staged auto-click, which fills the list through
 * FillFolderList and enables Find and Recover. The page shares state with other code through
 * TheConsoleState(). The tree-item pointers displayedNode, pressedNode and menuTreeNode there must
 * be reset whenever the tree's items are destroyed. The onlyDeleted, folderRowCount and autoClick
 * flags also live there. Sorting and ticking write into the engine's folderList, and the model is
 * then told which rows changed.
 */
#include "console/pages/ResultPage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/controls/HeaderCheckBox.h"
#include "console/controls/ReportList.h"
#include "console/controls/StateIconDelegate.h"
#include "console/dialogs/PreviewDialog.h"
#include "console/lists/FolderListFill.h"
#include "console/lists/FolderListModel.h"
#include "console/lists/FolderTree.h"
#include "console/lists/NodeRules.h"
#include "console/support/ConsoleHelpers.h"
#include "console/support/ConsoleState.h"
#include "console/support/FirstRun.h"
#include "console/support/HourglassCursor.h"
#include "console/support/TextTable.h"
#include "interfaces/aidmate.h"
#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"

namespace {

// Widths of the folder list's columns that have one.
constexpr int kNameWidth = 120;
// No width is set here for the size and quality columns.
constexpr int kCreatedWidth = 135;
constexpr int kModifiedWidth = 135;
constexpr int kFirstClusterWidth = 60;

// Neither the tree nor the list gets narrower than this.
constexpr int kMinPaneWidth = 50;
constexpr int kInitialTreeWidth = 180;

// The pause between showing the first folder selected and filling the list
// with it, so the tree is painted first.
constexpr int kAutoClickDelayMs = 100;

// The folderList field a column sorts by.
constexpr std::array<int, FolderListModel::kColumnCount> kSortFieldOfColumn = {
    kFieldName,     kFieldSize,    kFieldCreated,
    kFieldModified, kFieldQuality, kFieldFirstCluster};

// Lets pending events (painting) run for `ms` milliseconds without taking
// the user's input.
void PauseWithoutInput(int ms) {
  // The local loop quits when the single-shot timer fires; user input is held back rather than
  // dropped while it runs.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

// Initscan must come after BuildLayout, because it uses the model and the buttons that BuildLayout
// creates.
ResultPage::ResultPage(QWidget* parent) : QWidget(parent) {
  setObjectName("panResult");
  BuildLayout();
  BuildPopupMenu();
  Initscan();
}

// menuNode points to an engine node, not to a tree item, so it is left as it is.
ResultPage::~ResultPage() {
  ConsoleState& state = TheConsoleState();
  state.displayedNode = nullptr;
  state.pressedNode = nullptr;
  state.menuTreeNode = nullptr;
}

void ResultPage::BuildLayout() {
  LwVclPanel4_ = new QLabel("Folders");
  LwVclPanel4_->setObjectName("LwVclPanel4");
  LwVclPanel4_->setIndent(4);
  LwVclPanel4_->setAutoFillBackground(true);

  LwVclTreeView1_ = new QTreeWidget();
  LwVclTreeView1_->setObjectName("LwVclTreeView1");
  LwVclTreeView1_->setColumnCount(1);
  LwVclTreeView1_->setHeaderHidden(true);
  LwVclTreeView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LwVclTreeView1_->setSelectionMode(QAbstractItemView::SingleSelection);
  LwVclTreeView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  LwVclTreeView1_->setUniformRowHeights(true);
  LwVclTreeView1_->setItemDelegate(new StateIconDelegate(LwVclTreeView1_));
  // The selected folder stays marked while the list has the focus.
  QPalette treePalette = LwVclTreeView1_->palette();
  treePalette.setColor(
      QPalette::Inactive, QPalette::Highlight,
      treePalette.color(QPalette::Active, QPalette::Highlight));
  treePalette.setColor(
      QPalette::Inactive, QPalette::HighlightedText,
      treePalette.color(QPalette::Active, QPalette::HighlightedText));
  LwVclTreeView1_->setPalette(treePalette);
  // Mouse events arrive at the viewport and key events at the view itself, so eventFilter watches
  // both.
  LwVclTreeView1_->viewport()->installEventFilter(this);
  LwVclTreeView1_->installEventFilter(this);
  // This handler does nothing while ConsoleState's treeMouseDown is set; a click's selection is
  // shown by the release handler instead.
  connect(LwVclTreeView1_, &QTreeWidget::itemSelectionChanged, this,
          &ResultPage::LwVclTreeView1Change);

  folderModel_ = new FolderListModel(this);
  LwVclListView1_ = new QTreeView();
  LwVclListView1_->setObjectName("LwVclListView1");
  // MakeReportList binds the view to the model and returns the view's header, a HeaderCheckBox.
  // The column widths below are set after it so that the model's columns already exist.
  LwVclListCheckbox1_ = MakeReportList(LwVclListView1_, folderModel_);
  LwVclListCheckbox1_->setObjectName("LwVclListCheckbox1");
  LwVclListView1_->setColumnWidth(FolderListModel::kColumnName, kNameWidth);
  LwVclListView1_->setColumnWidth(FolderListModel::kColumnCreated,
                                  kCreatedWidth);
  LwVclListView1_->setColumnWidth(FolderListModel::kColumnModified,
                                  kModifiedWidth);
  LwVclListView1_->setColumnWidth(FolderListModel::kColumnFirstCluster,
                                  kFirstClusterWidth);
  LwVclListView1_->viewport()->installEventFilter(this);
  LwVclListView1_->installEventFilter(this);
  // A column click sorts folderList; a click on the header's box ticks the whole shown folder.
  connect(LwVclListCheckbox1_, &QHeaderView::sectionClicked, this,
          &ResultPage::LwVclListView1ColumnClick);
  connect(LwVclListCheckbox1_, &HeaderCheckBox::Lwclick, this,
          &ResultPage::LwVclListCheckbox1Lwclick);

  auto* treePanel = new QWidget();
  treePanel->setObjectName("panTree");
  treePanel->setMinimumWidth(kMinPaneWidth);
  auto* treeLayout = new QVBoxLayout(treePanel);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  treeLayout->setSpacing(0);
  treeLayout->addWidget(LwVclPanel4_);
  treeLayout->addWidget(LwVclTreeView1_);
  LwVclListView1_->setMinimumWidth(kMinPaneWidth);

  Splitter1_ = new QSplitter(Qt::Horizontal);
  Splitter1_->setObjectName("Splitter1");
  // With collapsing off and a 50 px minimum on each side, the splitter can never hide either pane.
  Splitter1_->setChildrenCollapsible(false);
  Splitter1_->addWidget(treePanel);
  Splitter1_->addWidget(LwVclListView1_);
  Splitter1_->setStretchFactor(0, 0);
  Splitter1_->setStretchFactor(1, 1);
  // Only the ratio of these sizes counts: the splitter spreads its real width by these weights, so
  // the tree starts at one third. The stretch factors then give any later growth to the list
  // alone.
  Splitter1_->setSizes({kInitialTreeWidth, kInitialTreeWidth * 2});

  XCheckBox1_ = new QCheckBox("Only display deleted files");
  XCheckBox1_->setObjectName("XCheckBox1");
  // setChecked emits no clicked signal, so XCheckBox1Click and its onlyDeleted update do not run
  // here.
  XCheckBox1_->setChecked(true);
  connect(XCheckBox1_, &QCheckBox::clicked, this, &ResultPage::XCheckBox1Click);

  btnBack_ = new QPushButton("Back");
  btnBack_->setObjectName("btnBack");
  btnSearch_ = new QPushButton("Find");
  btnSearch_->setObjectName("btnSearch");
  btnRecovery_ = new QPushButton("Recover");
  btnRecovery_->setObjectName("btnRecovery");
  connect(btnBack_, &QPushButton::clicked, this, &ResultPage::btnBackClick);
  // Find and Recover are only passed on as signals; the main window does the work.
  connect(btnSearch_, &QPushButton::clicked, this, &ResultPage::findRequested);
  connect(btnRecovery_, &QPushButton::clicked, this,
          &ResultPage::recoverRequested);

  auto* buttons = new QHBoxLayout();
  buttons->addWidget(XCheckBox1_);
  buttons->addStretch(1);
  buttons->addWidget(btnBack_);
  buttons->addWidget(btnSearch_);
  buttons->addWidget(btnRecovery_);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(Splitter1_, 1);
  page->addLayout(buttons);
  // The "Folders" band takes the list header's height plus 2, so the two bands line up. The same
  // is done in showEvent and RefreshTexts, because the header's size hint changes once it is shown
  // and after its captions change.
  LwVclPanel4_->setFixedHeight(LwVclListCheckbox1_->sizeHint().height() + 2);
}

void ResultPage::BuildPopupMenu() {
  LwVclPopupMenu1_ = new QMenu(this);
  LwVclPopupMenu1_->setObjectName("LwVclPopupMenu1");
  MRestore_ = LwVclPopupMenu1_->addAction("Recover This One");
  MRestore_->setObjectName("MRestore");
  MPreview_ = LwVclPopupMenu1_->addAction("Preview");
  MPreview_->setObjectName("MPreview");
  LwVclPopupMenu1_->addSeparator();
  MCheck_ = LwVclPopupMenu1_->addAction("Check");
  MCheck_->setObjectName("MCheck");
  MUncheck_ = LwVclPopupMenu1_->addAction("Uncheck");
  MUncheck_->setObjectName("MUncheck");
  connect(MRestore_, &QAction::triggered, this, &ResultPage::MRestoreClick);
  // menuNode is set by OpenRowMenu or by the tree's right click before the menu opens; PreviewFile
  // ignores folders.
  connect(MPreview_, &QAction::triggered, this, [this] {
    const ResultNode* node = TheConsoleState().menuNode;
    if (node != nullptr) PreviewFile(*node);
  });
  connect(MCheck_, &QAction::triggered, this, &ResultPage::MCheckClick);
  connect(MUncheck_, &QAction::triggered, this, &ResultPage::MUncheckClick);
}

void ResultPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  LwVclPanel4_->setFixedHeight(LwVclListCheckbox1_->sizeHint().height() + 2);
}

// ---- Contract with the main window ------------------------------------------

void ResultPage::Initscan() {
  ConsoleState& state = TheConsoleState();
  // The model is bound to folderList, and the old scan's rows are hidden by a zero row count.
  // ClearResults, by contrast, empties the list itself.
  folderModel_->SetList(state.folderList);
  state.folderRowCount = 0;
  folderModel_->SetRowCount(0);
  ClearTree();
  // These stay disabled until LwVclTreeView1Click runs from ShowFirstFolder.
  btnSearch_->setEnabled(false);
  btnRecovery_->setEnabled(false);
}

void ResultPage::ClearResults() {
  ConsoleState& state = TheConsoleState();
  ClearTree();
  state.folderRowCount = 0;
  folderModel_->EmptyList();
}

void ResultPage::ShowScanResults() {
  // When the engine has no tree, RebuildTree adds nothing, ShowFirstFolder returns at once, and
  // Find and Recover stay disabled.
  ClearTree();
  RebuildTree();
  ShowFirstFolder();
  // The keyboard starts in the tree: arrows move, Space ticks.
  LwVclTreeView1_->setFocus();
}

bool ResultPage::AnyFolderTicked() const {
  // A tick anywhere below shows in its top-level folder as partly ticked.
  for (int i = 0; i < LwVclTreeView1_->topLevelItemCount(); ++i) {
    ResultNode* node = NodeOf(LwVclTreeView1_->topLevelItem(i));
    uint8_t tick = kUnticked;
    // A tick counts only when GetnSelect reports success with a nonzero result; a null node or a
    // failed read counts as unticked.
    if (node != nullptr && GetnSelect(node, &tick) != 0 && tick != kUnticked) {
      return true;
    }
  }
  return false;
}

void ResultPage::PreviewFile(const ResultNode& node) {
  if (node.isDirectory != 0) return;
  ShowPreview(window(), node, TheConsoleState().scanNtfs);
}

bool ResultPage::HoldsDeletedItems() const {
  for (int i = 0; i < LwVclTreeView1_->topLevelItemCount(); ++i) {
    const ResultNode* node = NodeOf(LwVclTreeView1_->topLevelItem(i));
    // Only the top-level items are read.
    if (node != nullptr && node->holdsDeleted != 0) return true;
  }
  return false;
}

void ResultPage::RefreshTexts() {
  SetColumnCaptions();
  LwVclPanel4_->setFixedHeight(LwVclListCheckbox1_->sizeHint().height() + 2);
  // Without a selected folder, only the captions change.
  if (QTreeWidgetItem* selected = SelectedTreeItem()) {
    HourglassCursor wait;
    FillListview(selected);
  }
}

// ---- Tree -------------------------------------------------------------------

QTreeWidgetItem* ResultPage::SelectedTreeItem() const {
  const QList<QTreeWidgetItem*> selected = LwVclTreeView1_->selectedItems();
  // The tree allows a single selection, so the first selected item is the only one.
  return selected.isEmpty() ? nullptr : selected.first();
}

void ResultPage::ClearTree() {
  ConsoleState& state = TheConsoleState();
  // No pointer to an item may outlive it.
  state.displayedNode = nullptr;
  state.pressedNode = nullptr;
  state.menuTreeNode = nullptr;
  // Clearing would otherwise emit selection changes for items that are being deleted; repainting
  // is held off for the whole clear.
  const QSignalBlocker quiet(LwVclTreeView1_);
  LwVclTreeView1_->setUpdatesEnabled(false);
  LwVclTreeView1_->clear();
  LwVclTreeView1_->setUpdatesEnabled(true);
}

void ResultPage::BuildFolderTree(ResultNode* first, QTreeWidgetItem* parent) {
  folderIcons_ = MakeFolderIcons();
  // Adding items emits no selection change, and the tree takes no input and no repaint until every
  // item is in.
  const QSignalBlocker quiet(LwVclTreeView1_);
  LwVclTreeView1_->setEnabled(false);
  LwVclTreeView1_->setUpdatesEnabled(false);
  ::BuildFolderTree(LwVclTreeView1_, first, parent,
                    TheConsoleState().onlyDeleted, folderIcons_);
  LwVclTreeView1_->setUpdatesEnabled(true);
  LwVclTreeView1_->setEnabled(true);
}

void ResultPage::RebuildTree() {
  ResultNode* first = nullptr;
  // The tree is built only when GetTreeFirst succeeds (nonzero) and gives a non-null first node;
  // otherwise it stays empty.
  if (GetTreeFirst(&first) != 0 && first != nullptr) {
    BuildFolderTree(first, nullptr);
  }
}

// Selects the tree's first item and shows it the way a click would.
void ResultPage::ShowFirstFolder() {
  QTreeWidgetItem* first = LwVclTreeView1_->topLevelItem(0);
  if (first == nullptr) return;
  {
    // The click below fills the list; the selection alone need not.
    const QSignalBlocker quiet(LwVclTreeView1_);
    LwVclTreeView1_->setCurrentItem(first);
  }
  ConsoleState& state = TheConsoleState();
  // The selection above was made with signals blocked, so LwVclTreeView1Change did not fill the
  // list. autoClick is the one flag that lets LwVclTreeView1Click act. The 100 ms pause lets the
  // tree paint before the possibly long fill, and resetting the flag afterwards keeps any other
  // call from passing.
  state.autoClick = true;
  PauseWithoutInput(kAutoClickDelayMs);
  LwVclTreeView1Click();
  state.autoClick = false;
}

void ResultPage::LwVclTreeView1Click() {
  ConsoleState& state = TheConsoleState();
  // Returns at once unless called from ShowFirstFolder. In this file it is the one place that
  // enables Find and Recover.
  if (!state.autoClick) return;
  QTreeWidgetItem* selected = SelectedTreeItem();
  if (selected == nullptr) return;
  state.displayedNode = selected;
  selected->setExpanded(true);
  btnSearch_->setEnabled(true);
  btnRecovery_->setEnabled(true);
  FillListview(selected);
}

void ResultPage::LwVclTreeView1Change() {
  ConsoleState& state = TheConsoleState();
  // While a mouse button is down, the release handler fills the list instead, so a drag across
  // items does not refill it for each item. A folder that is already shown is not refilled.
  if (state.treeMouseDown) return;
  QTreeWidgetItem* selected = SelectedTreeItem();
  if (selected == nullptr || selected == state.displayedNode) return;
  HourglassCursor wait;
  FillListview(selected);
  state.displayedNode = selected;
}

// ---- Folder list ------------------------------------------------------------

void ResultPage::ResetSortColumns() {
  // Runs on every fill, because fresh rows arrive unsorted: all directions go back to 0 and the
  // arrow is removed.
  sortDirections_.fill(0);
  sortColumn_ = -1;
  LwVclListCheckbox1_->setSortIndicator(-1, Qt::AscendingOrder);
}

void ResultPage::SetHeaderFromSelectedFolder() {
  const ResultNode* node = NodeOf(SelectedTreeItem());
  // A folder without deleted items has nothing to tick: its box shows
  // empty, not the engine's default tick.
  const bool tickable = node != nullptr && node->holdsDeleted != 0;
  LwVclListCheckbox1_->SetState(tickable ? HeaderStateOfTick(node->tick)
                                         : kHeaderUnticked);
  LwVclListCheckbox1_->SetCheckEnabled(tickable);
}

void ResultPage::FillListview(QTreeWidgetItem* folder) {
  ConsoleState& state = TheConsoleState();
  // BeginFill and EndFill bracket FillFolderList, which writes folderList and returns the row
  // count that EndFill is given.
  ResetSortColumns();
  folderModel_->SetList(state.folderList);
  folderModel_->BeginFill();
  SetHeaderFromSelectedFolder();
  // The header is repainted before the fill, which may take long, so its box already shows the new
  // folder's tick.
  LwVclListCheckbox1_->viewport()->update();
  state.folderRowCount = FillFolderList(state.folderList, NodeOf(folder),
                                        state.onlyDeleted, state.scanNtfs);
  folderModel_->EndFill(state.folderRowCount);
}

void ResultPage::SetColumnCaptions() {
  // The captions are given in column order: name, size, created, modified, quality, first cluster.
  folderModel_->SetCaptions({Caption("LabFilename"), Caption("LabFilesize"),
                             Caption("LabCreatedate"), Caption("LabModifydate"),
                             Caption("LabFilestatue"),
                             Caption("LabFirstcluster")});
  WidenColumnsToCaptions(LwVclListView1_);
}

void ResultPage::LwVclListView1ColumnClick(int column) {
  // Column numbers outside the table's six columns are ignored.
  if (column < 0 || column >= FolderListModel::kColumnCount) return;
  const int field = kSortFieldOfColumn[static_cast<size_t>(column)];
  int& direction = sortDirections_[static_cast<size_t>(column)];
  StepSortColumn(LwVclListCheckbox1_, column, sortColumn_, direction);
  // Folders before files, deleted before live items, then the column.
  const QString keys =
      QStringLiteral("10|1,11|2,%1|%2").arg(field).arg(direction);
  {
    HourglassCursor wait;
    // The UTF-16 pointer stays valid for the call because keys outlives it.
    Sort(reinterpret_cast<const char16_t*>(keys.utf16()), 3,
         TheConsoleState().folderList);
  }
  // Any row may have moved, so the whole model is marked changed.
  folderModel_->AllRowsChanged();
  LwVclListCheckbox1_->viewport()->update();
}

void ResultPage::LwVclListCheckbox1Lwclick() {
  ConsoleState& state = TheConsoleState();
  QTreeWidgetItem* selected = SelectedTreeItem();
  ResultNode* node = NodeOf(selected);
  // A header click does nothing when the list is empty, when no folder is selected, or when the
  // folder holds no deleted item.
  if (state.folderRowCount < 1 || node == nullptr || node->holdsDeleted == 0) {
    return;
  }
  // State 0 is passed here, as the state-icon clicks pass it; the menu passes the wanted state
  // instead.
  ClickNtfsNode(node, 0);
  RefreshTickIcons(selected);
  LwVclListCheckbox1_->SetState(HeaderStateOfTick(node->tick));
  // Each tickable row's new tick is copied into folderList's state field, so the view and a sort
  // by state both see it.
  for (int row = 0; row < state.folderRowCount; ++row) {
    ResultNode* rowNode = folderModel_->NodeAt(row);
    if (rowNode == nullptr || !IsTickable(*rowNode)) continue;
    const int64_t tick = rowNode->tick;
    SetSortValue(&tick, row, kFieldState, state.folderList);
  }
  folderModel_->AllRowsChanged();
}

// ---- Switches and buttons ---------------------------------------------------

// The tip dialog is the one made at start-up: the window registered as
// "frmExplain" (or, unregistered, the window of that name).
void ResultPage::ShowTipDialog() {
  // When several top-level windows carry that name, the last one found is used. Only a QDialog is
  // shown, modally; anything else is left alone.
  QWidget* tip = AidmateForm("frmExplain");
  if (tip == nullptr) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == QLatin1String("frmExplain")) tip = window;
    }
  }
  if (auto* dialog = qobject_cast<QDialog*>(tip)) {
    dialog->exec();
  }
}

void ResultPage::XCheckBox1Click() {
  ConsoleState& state = TheConsoleState();
  if (!XCheckBox1_->isChecked()) {
    state.onlyDeleted = false;
    // Only unticking can show the tip, and only when ReadFirstRun returns true.
    if (ReadFirstRun()) ShowTipDialog();
  } else {
    state.onlyDeleted = true;
  }
  // Lets the check box repaint before the rebuild, which may take long.
  QCoreApplication::processEvents();
  {
    HourglassCursor wait;
    state.folderRowCount = 0;
    folderModel_->SetRowCount(0);
    state.searchRowCount = 0;
    emit searchListReset();
    // Both lists are emptied and the tree is rebuilt under the new onlyDeleted filter, then its
    // first folder is shown again.
    ClearTree();
    RebuildTree();
    ShowFirstFolder();
  }
}

void ResultPage::btnBackClick() {
  // A No answer leaves the results untouched.
  if (!AskYesNo(window(), Caption("LabBack1"))) return;
  QCoreApplication::processEvents();
  ConsoleState& state = TheConsoleState();
  {
    HourglassCursor wait;
    state.folderRowCount = 0;
    folderModel_->EmptyList();
    state.searchRowCount = 0;
    ClearList(state.searchList);
    emit searchListReset();
    ClearTree();
  }
  // Emitted after the hourglass is gone and everything is already empty, as the signal promises.
  emit backConfirmed();
}

void ResultPage::MRestoreClick() { emit recoverOneRequested(); }
