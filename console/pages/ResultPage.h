// The result page inside panMain: the folder tree built from the engine's
// result tree, the folder list of the selected folder (a virtual view over
// the Rankwell list folderList), ticking through the state icons, the header
// check box and the context menu, column sorting, "Only display deleted
// files", and Back, Find and Recover. The ticks live in the engine's nodes;
// the page only mirrors them.
#ifndef UNDELEX_CONSOLE_PAGES_RESULTPAGE_H_
#define UNDELEX_CONSOLE_PAGES_RESULTPAGE_H_

#include <QWidget>
#include <array>
#include <cstdint>

#include "console/lists/FolderTree.h"
#include "interfaces/records.h"

class FolderListModel;
class HeaderCheckBox;
class QAction;
class QCheckBox;
class QLabel;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPushButton;
class QSplitter;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// Object names: panResult (the page), LwVclPanel4 ("Folders" band),
// LwVclTreeView1 (folder tree), Splitter1, LwVclListView1 (folder list),
// LwVclListCheckbox1 (its header with the check box), XCheckBox1,
// btnBack, btnSearch, btnRecovery, LwVclPopupMenu1 with the actions
// MRestore, MCheck and MUncheck.
class ResultPage : public QWidget {
  Q_OBJECT
 public:
  explicit ResultPage(QWidget* parent = nullptr);
  // Forgets the tree items that ConsoleState names: they go with the page.
  ~ResultPage() override;

  // At a scan start: the folder list shows no rows and Find and Recover are
  // disabled. The tree is emptied too, because the engine frees the nodes
  // its items point to when the scan starts.
  void Initscan();
  // After a stopped scan: the tree and folderList are emptied.
  void ClearResults();
  // After a scan that ended: builds the tree from the engine's result tree
  // and shows its first folder (which enables Find and Recover).
  void ShowScanResults();
  // After a language change: the column captions, and the folder list
  // refilled from the selected folder so that its words are read again.
  void RefreshTexts();
  // Whether anything in the tree is ticked (its Recover saves something).
  bool AnyFolderTicked() const;
  // Whether the tree holds any deleted item.
  bool HoldsDeletedItems() const;
  // The preview of a found file (a folder has none), read in place.
  void PreviewFile(const ResultNode& node);

  // Adds the shown folders of the chain at `first` to the tree (see
  // lists/FolderTree.h), with the tree disabled and not repainted meanwhile.
  void BuildFolderTree(ResultNode* first, QTreeWidgetItem* parent);
  // Fills the folder list with the children of `folder`'s node; the header
  // check box follows the tree's selected item.
  void FillListview(QTreeWidgetItem* folder);

  // The context menu, shared with the search page, which opens it on its
  // rows through OpenRowMenu (source 2); Check and Uncheck are enabled
  // only when `tickable`. Its Check and Uncheck then come back as
  // searchTickRequested.
  QMenu* PopupMenu() const { return LwVclPopupMenu1_; }
  void OpenPopupMenu(const QPoint& globalPos, bool tickable);
  // The menu on row `row` of a list (`source` 1 the folder list, 2 the
  // search list) that holds `node`: ConsoleState's menuSource, menuRow and
  // menuNode name the row; Check and Uncheck are enabled when the node can
  // be ticked.
  void OpenRowMenu(int source, int row, ResultNode* node,
                   const QPoint& globalPos);

 signals:
  // Back was answered Yes; the tree and both lists are already empty.
  void backConfirmed();
  // btnSearch: the filter dialog is wanted.
  void findRequested();
  // btnRecovery: recover the ticked items.
  void recoverRequested();
  // MRestore: recover the item of the context menu (ConsoleState's
  // menuSource and menuNode say which).
  void recoverOneRequested();
  // The search list's row count became 0 and searchList was emptied or is
  // to be rebuilt ("Only display deleted files" switched, Back).
  void searchListReset();
  // Check (state 3) or Uncheck (state 1) was chosen in the context menu
  // opened from the search list (menuSource 2).
  void searchTickRequested(int state);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildLayout();
  void BuildPopupMenu();

  QTreeWidgetItem* SelectedTreeItem() const;
  void ClearTree();
  void RebuildTree();
  void ShowFirstFolder();
  void SetHeaderFromSelectedFolder();
  void ResetSortColumns();
  void SetColumnCaptions();
  void ShowTipDialog();

  // Ticking an item as its state icon's click does; the folder list then
  // shows the tree's selected folder.
  void ToggleTreeTick(QTreeWidgetItem* item);
  void ToggleListTick(int row);
  void ShowSelectedFolder();

  // Event handlers. The keyboard: Space ticks the current item, Enter
  // opens a folder (expands it in the tree, steps into it in the list).
  bool KeyPressed(QObject* view, QKeyEvent* event);
  bool LwVclTreeView1MouseDown(QMouseEvent* event);
  bool LwVclTreeView1MouseUp(QMouseEvent* event);
  void LwVclTreeView1Change();
  void LwVclTreeView1Click();
  bool LwVclListView1MouseDown(QMouseEvent* event);
  void LwVclListView1DblClick();
  void LwVclListView1ColumnClick(int column);
  void LwVclListCheckbox1Lwclick();
  void MCheckClick();
  void MUncheckClick();
  void SetMenuTicks(uint8_t state);
  void MRestoreClick();
  void XCheckBox1Click();
  void btnBackClick();

  QLabel* LwVclPanel4_;
  QTreeWidget* LwVclTreeView1_;
  QSplitter* Splitter1_;
  QTreeView* LwVclListView1_;
  HeaderCheckBox* LwVclListCheckbox1_;
  FolderListModel* folderModel_;
  QCheckBox* XCheckBox1_;
  QPushButton* btnBack_;
  QPushButton* btnSearch_;
  QPushButton* btnRecovery_;
  QMenu* LwVclPopupMenu1_;
  QAction* MRestore_;
  QAction* MPreview_;
  QAction* MCheck_;
  QAction* MUncheck_;

  FolderIcons folderIcons_;
  // Sort direction of each column (0 none, 1 ascending, 2 descending) and
  // the column that shows the sort arrow (-1 none).
  std::array<int, 6> sortDirections_{};
  int sortColumn_ = -1;
  // The tree swallowed a press on a state icon; its release is ours too.
  bool treePressOnStateIcon_ = false;
};

#endif  // UNDELEX_CONSOLE_PAGES_RESULTPAGE_H_
