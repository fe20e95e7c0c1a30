// The result page's mouse and keyboard work: ticking through the state
// icons of the tree and the folder list (or Space), stepping into folders
// by double click (or Enter), and the context menu with its Check and
// Uncheck commands.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>
#include <QTreeWidget>

#include "console/controls/HeaderCheckBox.h"
#include "console/controls/ReportList.h"
#include "console/controls/StateIconDelegate.h"
#include "console/lists/FolderListFill.h"
#include "console/lists/FolderListModel.h"
#include "console/lists/NodeRules.h"
#include "console/pages/ResultPage.h"
#include "console/skin/Pictures.h"
#include "console/support/ConsoleState.h"
#include "console/support/HourglassCursor.h"
#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"

namespace {

// Picture numbers of the folder list: files 0 and 1, folders 4 and 5.
constexpr int64_t kDeletedFileIcon = 0;

}  // namespace

// Returning true keeps the event from the view. Key presses on either view go to KeyPressed, and
// mouse presses and releases go to the viewports' handlers.
bool ResultPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      (watched == LwVclTreeView1_ || watched == LwVclListView1_)) {
    return KeyPressed(watched, static_cast<QKeyEvent*>(event));
  }
  if (watched == LwVclTreeView1_ && event->type() == QEvent::KeyRelease) {
    // Arrow keys move the selection: the list follows, as after a click.
    ShowSelectedFolder();
    return false;
  }
  if (watched == LwVclTreeView1_->viewport()) {
    // For the list, a double click also passes through LwVclListView1MouseDown first, and is then
    // swallowed so the view does nothing more with it.
    if (IsMousePress(event)) {
      return LwVclTreeView1MouseDown(static_cast<QMouseEvent*>(event));
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      return LwVclTreeView1MouseUp(static_cast<QMouseEvent*>(event));
    }
  } else if (watched == LwVclListView1_->viewport()) {
    if (IsMousePress(event)) {
      const bool handled =
          LwVclListView1MouseDown(static_cast<QMouseEvent*>(event));
      if (event->type() == QEvent::MouseButtonDblClick &&
          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        LwVclListView1DblClick();
        return true;
      }
      return handled;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Keyboard ---------------------------------------------------------------

bool ResultPage::KeyPressed(QObject* view, QKeyEvent* event) {
  // Any modifier besides the keypad one leaves the key to the view. Enter on the keypad carries
  // KeypadModifier and still counts, while Ctrl+Space does not.
  if (event->modifiers() & ~Qt::KeypadModifier) return false;
  const bool space = event->key() == Qt::Key_Space;
  const bool enter =
      event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (view == LwVclTreeView1_) {
    QTreeWidgetItem* item = LwVclTreeView1_->currentItem();
    if (item == nullptr) return false;
    if (space) {
      ToggleTreeTick(item);
      return true;
    }
    if (enter) {
      // In the tree, Enter toggles expansion instead of stepping into the folder.
      item->setExpanded(!item->isExpanded());
      return true;
    }
    return false;
  }
  const QModelIndex current = LwVclListView1_->currentIndex();
  if (!current.isValid()) return false;
  if (space) {
    ToggleListTick(current.row());
    // A row tick can change the folder's own tick, so the header box is read again.
    SetHeaderFromSelectedFolder();
    return true;
  }
  if (enter) {
    // As a double click: a folder row opens, a file row shows its preview.
    LwVclListView1DblClick();
    return true;
  }
  return false;
}

// ---- Tree -------------------------------------------------------------------

bool ResultPage::LwVclTreeView1MouseDown(QMouseEvent* event) {
  ConsoleState& state = TheConsoleState();
  const QPoint at = event->position().toPoint();
  QTreeWidgetItem* item = LwVclTreeView1_->itemAt(at);
  // Set on every press, so LwVclTreeView1Change waits for the release.
  state.treeMouseDown = true;
  if (event->button() == Qt::LeftButton) {
    state.pressedNode = item;
    // A press on a state icon ticks on release and leaves the selection
    // where it is.
    treePressOnStateIcon_ =
        item != nullptr &&
        StateIconRect(LwVclTreeView1_->visualItemRect(item)).contains(at);
    // Swallowing the press keeps the view from moving the selection; the matching release is then
    // swallowed too.
    return treePressOnStateIcon_;
  }
  state.pressedNode = nullptr;
  if (event->button() != Qt::RightButton) return false;
  if (item != nullptr) {
    ResultNode* node = NodeOf(item);
    // Source 3 is the tree, the case SetMenuTicks handles with a refill. The tree enables ticking
    // by holdsDeleted, while list rows use IsTickable.
    state.menuSource = 3;
    state.menuTreeNode = item;
    state.menuNode = node;
    // The menu takes the button's release: the tree sees no button up.
    state.treeMouseDown = false;
    OpenPopupMenu(event->globalPosition().toPoint(),
                  node != nullptr && node->holdsDeleted != 0);
  } else {
    state.treeMouseDown = false;
  }
  // A right click does not move the selection.
  return true;
}

bool ResultPage::LwVclTreeView1MouseUp(QMouseEvent* event) {
  ConsoleState& state = TheConsoleState();
  state.treeMouseDown = false;
  // The release is swallowed only when its press was, so the view never sees a lone release.
  const bool swallow = treePressOnStateIcon_;
  treePressOnStateIcon_ = false;
  const QPoint at = event->position().toPoint();
  QTreeWidgetItem* item = LwVclTreeView1_->itemAt(at);
  HourglassCursor wait;
  // A tick happens only for a left release on the state icon of the same item that was pressed;
  // releasing over another item's icon ticks nothing.
  if (item != nullptr && item == state.pressedNode &&
      event->button() == Qt::LeftButton &&
      StateIconRect(LwVclTreeView1_->visualItemRect(item)).contains(at)) {
    ToggleTreeTick(item);
  }
  // The list follows the selection after every release, also when the
  // pointer left the pressed item (a drag moves the selection too).
  ShowSelectedFolder();
  return swallow;
}

void ResultPage::ToggleTreeTick(QTreeWidgetItem* item) {
  ConsoleState& state = TheConsoleState();
  ResultNode* node = NodeOf(item);
  if (node == nullptr || node->holdsDeleted == 0) return;
  ClickNtfsNode(node, 0);
  RefreshTickIcons(item);
  QTreeWidgetItem* selected = SelectedTreeItem();
  const ResultNode* shown = NodeOf(selected);
  // The list is refilled only when it shows the selected folder and that folder is a directory
  // with deleted items, so its rows pick up the new ticks.
  if (selected != nullptr && selected == state.displayedNode &&
      shown != nullptr && shown->isDirectory != 0 && shown->holdsDeleted != 0) {
    FillListview(selected);
  }
}

void ResultPage::ShowSelectedFolder() {
  ConsoleState& state = TheConsoleState();
  QTreeWidgetItem* selected = SelectedTreeItem();
  // A folder that is already shown is not refilled.
  if (selected != nullptr && selected != state.displayedNode) {
    FillListview(selected);
    state.displayedNode = selected;
  }
}

// ---- Folder list ------------------------------------------------------------

bool ResultPage::LwVclListView1MouseDown(QMouseEvent* event) {
  ConsoleState& state = TheConsoleState();
  const QPoint at = event->position().toPoint();
  // With no row under the pointer, the view handles the press itself.
  const int row = TakePressedRow(LwVclListView1_, at);
  if (row < 0) return false;

  if (event->button() == Qt::RightButton) {
    // The menu's Check and Uncheck refresh this item's tick icons and take the header state from
    // it.
    state.menuTreeNode = SelectedTreeItem();
    OpenRowMenu(1, row, folderModel_->NodeAt(row),
                event->globalPosition().toPoint());
    return true;
  }
  if (event->button() != Qt::LeftButton) return false;

  const bool onStateIcon = IsOnStateIcon(LwVclListView1_, row, at);
  // Only a click on the icon is swallowed, so a click elsewhere still selects the row.
  if (onStateIcon) ToggleListTick(row);
  SetHeaderFromSelectedFolder();
  return onStateIcon;
}

void ResultPage::ToggleListTick(int row) {
  ConsoleState& state = TheConsoleState();
  ResultNode* node = folderModel_->NodeAt(row);
  if (node == nullptr || !IsTickable(*node)) return;
  ClickNtfsNode(node, 0);
  uint8_t tick = kUnticked;
  // The engine's tick is read back into folderList's state field for display and sorting. The
  // shown folder's tree icons are then refreshed, since its own tick may change.
  GetnSelect(node, &tick);
  const int64_t state64 = tick;
  SetSortValue(&state64, row, kFieldState, state.folderList);
  folderModel_->RowChanged(row);
  RefreshTickIcons(state.displayedNode);
}

void ResultPage::LwVclListView1DblClick() {
  ConsoleState& state = TheConsoleState();
  const QModelIndex current = LwVclListView1_->currentIndex();
  if (!current.isValid() || state.displayedNode == nullptr) return;
  const int row = current.row();
  const ResultNode* rowNode = folderModel_->NodeAt(row);
  // A file row opens its preview.
  if (rowNode != nullptr && rowNode->isDirectory == 0) {
    PreviewFile(*rowNode);
    return;
  }
  // Icon values at or below the deleted-file picture (0) mark a file row, which cannot be stepped
  // into.
  if (folderModel_->IntegerField(row, kFieldIcon) <= kDeletedFileIcon) return;
  QTreeWidgetItem* folder = nullptr;
  // Only the shown folder's direct children are searched for the row's node.
  for (int i = 0; i < state.displayedNode->childCount(); ++i) {
    QTreeWidgetItem* child = state.displayedNode->child(i);
    if (NodeOf(child) == rowNode) {
      folder = child;
      break;
    }
  }
  if (folder == nullptr) return;  // a file row
  // displayedNode is set before the selection moves, so the selection change that follows finds
  // the folder already shown and does not fill the list a second time.
  state.displayedNode = folder;
  // Collapsed ancestors are opened so the item can be scrolled into view; the walk stops at the
  // first one that is already open.
  for (QTreeWidgetItem* up = folder->parent();
       up != nullptr && !up->isExpanded(); up = up->parent()) {
    up->setExpanded(true);
  }
  // Selected before the fill, so that the header check box shows the
  // folder the list is about to show.
  LwVclTreeView1_->setCurrentItem(folder);
  LwVclTreeView1_->scrollToItem(folder);
  FillListview(folder);
}

// ---- Context menu -----------------------------------------------------------

void ResultPage::OpenPopupMenu(const QPoint& globalPos, bool tickable) {
  // The resource window may not exist yet. The icons are set at the first opening after it does,
  // and never again once set.
  if (MCheck_->icon().isNull() && FrmResource() != nullptr) {
    MCheck_->setIcon(FrmResource()->StateIcon(kTicked));
    MUncheck_->setIcon(FrmResource()->StateIcon(kUnticked));
  }
  // Recover This One is always available.
  MRestore_->setEnabled(true);
  const ResultNode* node = TheConsoleState().menuNode;
  MPreview_->setEnabled(node != nullptr && node->isDirectory == 0);
  MCheck_->setEnabled(tickable);
  MUncheck_->setEnabled(tickable);
  LwVclPopupMenu1_->popup(globalPos);
}

void ResultPage::OpenRowMenu(int source, int row, ResultNode* node,
                             const QPoint& globalPos) {
  ConsoleState& state = TheConsoleState();
  state.menuSource = source;
  state.menuRow = row;
  state.menuNode = node;
  // A null node disables Check and Uncheck.
  OpenPopupMenu(globalPos, node != nullptr && IsTickable(*node));
}

void ResultPage::MCheckClick() { SetMenuTicks(kTicked); }

void ResultPage::MUncheckClick() { SetMenuTicks(kUnticked); }

void ResultPage::SetMenuTicks(uint8_t tickState) {
  ConsoleState& state = TheConsoleState();
  HourglassCursor wait;
  // 1 is the folder list, 2 the search list and 3 the tree; any other source does nothing.
  switch (state.menuSource) {
    case 1: {  // folder list
      if (state.menuNode == nullptr) return;
      ClickNtfsNode(state.menuNode, tickState);
      uint8_t tick = kUnticked;
      GetnSelect(state.menuNode, &tick);
      const int64_t state64 = tick;
      // menuRow is the row captured when the menu opened.
      SetSortValue(&state64, state.menuRow, kFieldState, state.folderList);
      folderModel_->RowChanged(state.menuRow);
      RefreshTickIcons(state.menuTreeNode);
      // The header follows the tree item that was selected when the menu opened.
      if (const ResultNode* folder = NodeOf(state.menuTreeNode)) {
        LwVclListCheckbox1_->SetState(HeaderStateOfTick(folder->tick));
      }
      return;
    }
    case 2:  // search list: its page does the work
      emit searchTickRequested(tickState);
      return;
    case 3: {  // folder tree
      if (state.menuNode == nullptr) return;
      ClickNtfsNode(state.menuNode, tickState);
      RefreshTickIcons(state.menuTreeNode);
      QTreeWidgetItem* selected = SelectedTreeItem();
      if (selected != nullptr) {
        // Ticking in the tree can change the ticks of the rows shown, so the selected folder is
        // shown again.
        FillListview(selected);
        state.displayedNode = selected;
      }
      return;
    }
  }
}
