// The search page inside panMain: one flat list of the deleted files of the
// result tree that pass the engine's filter, with their folder paths (a
// virtual view over the Rankwell list searchList). It covers the result
// page while it shows. Its ticks are its own, kept in the list's tick
// field; the engine's nodes are not changed by them.
#ifndef UNDELEX_CONSOLE_PAGES_SEARCHPAGE_H_
#define UNDELEX_CONSOLE_PAGES_SEARCHPAGE_H_

#include <QWidget>
#include <array>

class HeaderCheckBox;
class QMouseEvent;
class QPushButton;
class QTreeView;
class ResultPage;
class SearchListModel;

// Object names: panMain1 (the page), LwVclListView2 (the search list),
// LwVclListCheckbox2 (its header with the check box), btnBack1,
// btnSearch1, btnRecovery1. The context menu is the result page's
// LwVclPopupMenu1, opened with menuSource 2.
class SearchPage : public QWidget {
  Q_OBJECT
 public:
  // `resultPage` lends its context menu and tells the page when the search
  // list goes.
  SearchPage(QWidget* parent, ResultPage* resultPage);

  // After OK in the filter dialog: searchList is filled anew from the
  // first top-level node of the result tree, all rows unticked and
  // unsorted, and the page shows in front of the result page.
  void FillSearchList();
  // At a scan start: no rows, the page hidden and behind the others.
  void Initscan();
  // The view shows no rows (the search list was emptied or is to be
  // rebuilt).
  void ClearView();
  // After a language change: the column captions, and the rows' words.
  void RefreshTexts();
  // Whether any row of the search list is ticked (its Recover saves
  // something).
  bool AnyRowTicked() const;

 signals:
  // btnSearch1: the filter dialog is wanted.
  void findRequested();
  // btnRecovery1: recover the ticked rows.
  void recoverRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void ResetSortColumns();
  void SetColumnCaptions();
  // The header check box after every row's tick was compared with
  // `newTick`: partly ticked if some row differs, else ticked or unticked
  // as `newTick` is.
  void SetHeaderAfterTick(int newTick);
  void WriteTick(int row, int tick);
  // Ticks an unticked row and unticks a ticked one.
  void ToggleRowTick(int row);

  // Event handlers.
  bool LwVclListView2MouseDown(QMouseEvent* event);
  void LwVclListView2ColumnClick(int column);
  void LwVclListCheckbox2Lwclick();
  // MCheckClick / MUncheckClick of the context menu opened here.
  void SetMenuTick(int tick);
  void btnBack1Click();

  ResultPage* resultPage_;
  QTreeView* LwVclListView2_;
  HeaderCheckBox* LwVclListCheckbox2_;
  SearchListModel* searchModel_;
  QPushButton* btnBack1_;
  QPushButton* btnSearch1_;
  QPushButton* btnRecovery1_;

  // Sort direction of each column (-1 none since the fill, 1 ascending,
  // 2 descending) and the column that shows the sort arrow (-1 none).
  std::array<int, 6> sortDirections_{};
  int sortColumn_ = -1;
};

#endif  // UNDELEX_CONSOLE_PAGES_SEARCHPAGE_H_
