// The search page with real scans of the fixture images, filled through the
// filter dialog: its own ticks through the state icons, the header check
// box and the context menu (the engine's ticks stay as they are), sorting,
// Back, a second Find, the language refresh and the scan start; and, on
// trees made by hand, which nodes the search visits.
#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <filesystem>
#include <vector>

#include "console/controls/HeaderCheckBox.h"
#include "console/controls/StateIconDelegate.h"
#include "console/dialogs/FilterDialog.h"
#include "console/lists/FolderListModel.h"
#include "console/lists/FolderTree.h"
#include "console/lists/RankwellListModel.h"
#include "console/lists/SearchListFill.h"
#include "console/pages/ResultPage.h"
#include "console/pages/SearchPage.h"
#include "console/support/ConsoleState.h"
#include "console/support/TextTable.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"
#include "tests/console/console_harness.h"
#include "tests/console/search_steps.h"
#include "tests/fixtures.h"
#include "tests/hand_tree.h"

using undel::testing::FilterChoice;
using undel::testing::HandTree;
using undel::testing::MessageBoxAnswerer;
using undel::testing::OpenScanResults;
using undel::testing::RunFilterDialog;
using undel::testing::ShowFreshConsole;

namespace {

// Entries of the filter dialog's type combo box, passed as FilterChoice::entry; the column numbers
// match the headers LanguageChangeReachesTheList checks, column 0 "File path" and column 3 "Size".
constexpr int kPictureFiles = 2;
constexpr int kTextFiles = 3;
constexpr int kSizeColumn = 3;
constexpr int kPathColumn = 0;

// The header check box states as plain ints, so that QCOMPARE against HeaderCheckBox::State() and
// the ternaries in the tick tests compare like with like.
constexpr int kHeaderTicked = HeaderCheckBox::kTicked;
constexpr int kHeaderPartly = HeaderCheckBox::kPartlyTicked;
constexpr int kHeaderUnticked = HeaderCheckBox::kUnticked;

// The tick of every node of the engine's result tree, in walk order.
std::vector<int> EngineTicks() {
  std::vector<int> ticks;
  ResultNode* first = nullptr;
  // A zero from GetTreeFirst means there is no result tree (the empty volume test shows it), and
  // the snapshot is then empty.
  if (GetTreeFirst(&first) == 0) return ticks;
  // An explicit stack rather than recursion. Siblings are pushed in order and popped from the
  // back, so later siblings come out first; the order is still fixed for an unchanged tree, which
  // is all the tests need when they compare two snapshots.
  std::vector<ResultNode*> pending;
  for (ResultNode* top = first; top != nullptr; top = top->nextSibling) {
    pending.push_back(top);
  }
  while (!pending.empty()) {
    ResultNode* node = pending.back();
    pending.pop_back();
    ticks.push_back(node->tick);
    for (ResultNode* child = node->firstChild; child != nullptr;
         child = child->nextSibling) {
      pending.push_back(child);
    }
  }
  return ticks;
}

// The rows' folder paths and names of a list, in row order.
QStringList ListedFiles(uint32_t list) {
  QStringList files;
  // One buffer serves both fields: the path is copied into `file` before the second GetSortValue
  // overwrites it with the name.
  char16_t text[kRankwellSortValueUnits] = {};
  for (int row = 0; row < GetListCount(list); ++row) {
    GetSortValue(text, row, kSearchFieldPath, list);
    QString file = QString::fromUtf16(text);
    GetSortValue(text, row, kSearchFieldName, list);
    // Stored paths end in a separator, so plain concatenation gives a full name, e.g. "R/A/" +
    // "a.txt" gives "R/A/a.txt".
    files << file + QString::fromUtf16(text);
  }
  return files;
}

}  // namespace

class SearchPageTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test slot: each test gets a new console from ShowFreshConsole, and the
  // pointers below are looked up again on it, so no widget from an earlier test's console is ever
  // reused.
  void init();
  void cleanup();

  void StateIconsTickRowsOneByOne_data();
  void StateIconsTickRowsOneByOne();
  void HeaderCheckBoxTicksAllOrNone();
  void ContextMenuChecksAndUnchecks();
  void SortBySizeTwiceThenAfterRefill();
  void BackAsksFirst_data();
  void BackAsksFirst();
  void FindAgainReplacesTheList();
  void LanguageChangeReachesTheList();
  void ScanStartHidesThePage();
  void EmptyResultTreeGivesEmptyList();
  void OnlyTheFirstTopLevelNodeIsSearched_data();
  void OnlyTheFirstTopLevelNodeIsSearched();
  void DeepTreeIsSearchedWithoutRecursion();
  void PathColumnStartsAtTheDrivesName();

 private:
  // The scan of `image` on the result page, then the filter dialog with
  // the group `entry` from Find: the search page shows.
  void FillWithGroup(const char* image, int entry);
  QRect RowCell(int row, int column) const;
  void ClickStateIcon(int row);
  void ClickHeaderBox();
  void ClickColumn(int column);
  // Right click on `row`, then Check or Uncheck of the context menu.
  void MenuTick(int row, const char* action);
  // The search page's own tick, read from column 0's state icon role, as opposed to the engine's
  // node ticks that EngineTicks reads.
  int RowTick(int row) const {
    return model_->index(row, 0).data(kStateIconRole).toInt();
  }

  // Borrowed from the console of the current test; they are valid only between init and cleanup.
  TfrmMain* main_ = nullptr;
  SearchPage* page_ = nullptr;
  QTreeView* list_ = nullptr;
  RankwellListModel* model_ = nullptr;
  HeaderCheckBox* header_ = nullptr;
};

void SearchPageTest::init() {
  main_ = ShowFreshConsole().frmMain;
  page_ = main_->searchPage();
  QVERIFY(page_ != nullptr);
  // Widgets are found by object name; a QVERIFY failing here fails the test before its body runs.
  list_ = page_->findChild<QTreeView*>("LwVclListView2");
  header_ = page_->findChild<HeaderCheckBox*>("LwVclListCheckbox2");
  QVERIFY(list_ && header_);
  // qobject_cast yields null when the view holds a model of another type, which the next check
  // turns into a failure.
  model_ = qobject_cast<RankwellListModel*>(list_->model());
  QVERIFY(model_);
}

void SearchPageTest::cleanup() {
  // The next init replaces every pointer, so only page_ is reset here.
  DestroyConsole();
  page_ = nullptr;
}

void SearchPageTest::FillWithGroup(const char* image, int entry) {
  QVERIFY(OpenScanResults(main_, image));
  FilterChoice choice;
  choice.entry = entry;
  // btnSearch is the result page's Find button. `shown` is true only when a dialog named
  // frmFindfile actually opened.
  QVERIFY(RunFilterDialog(main_->resultPage()->findChild<QWidget*>("btnSearch"),
                          choice)
              .shown);
  QVERIFY(page_->isVisible());
  QVERIFY(model_->rowCount() > 0);
}

// scrollTo comes first so that visualRect lies inside the viewport; for a row scrolled out of
// sight the rectangle would fall outside it and the click would miss.
QRect SearchPageTest::RowCell(int row, int column) const {
  const QModelIndex cell = model_->index(row, column);
  list_->scrollTo(cell);
  return list_->visualRect(cell);
}

void SearchPageTest::ClickStateIcon(int row) {
  // The state icon is drawn inside the path cell, so its rectangle is taken from column 0 of the
  // row.
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {},
                    StateIconRect(RowCell(row, kPathColumn)).center());
}

void SearchPageTest::ClickHeaderBox() {
  QTest::mouseClick(header_->viewport(), Qt::LeftButton, {},
                    header_->CheckBoxRect().center());
}

void SearchPageTest::ClickColumn(int column) {
  // sectionViewportPosition already allows for horizontal scrolling. Example: a section starting
  // at x 200 with width 100 is clicked at x 250, half the header's height down.
  const QPoint middle(header_->sectionViewportPosition(column) +
                          header_->sectionSize(column) / 2,
                      header_->height() / 2);
  QTest::mouseClick(header_->viewport(), Qt::LeftButton, {}, middle);
}

void SearchPageTest::MenuTick(int row, const char* action) {
  // The menu belongs to the result page, yet it also opens from the search list; the checks below
  // confirm that the console state names this row and its node as the menu's target.
  auto* menu = main_->resultPage()->findChild<QMenu*>("LwVclPopupMenu1");
  QVERIFY(menu != nullptr);
  QTest::mouseClick(list_->viewport(), Qt::RightButton, {},
                    RowCell(row, 1).center());
  // Polls, because the popup may appear only after the click has returned.
  QTRY_VERIFY(menu->isVisible());
  const ConsoleState& state = TheConsoleState();
  QCOMPARE(state.menuSource, 2);
  QCOMPARE(state.menuRow, row);
  QCOMPARE(state.menuNode, model_->NodeAt(row));
  // Every row is a deleted file: all three commands are usable.
  for (const char* name : {"MRestore", "MCheck", "MUncheck"}) {
    QVERIFY(menu->findChild<QAction*>(name)->isEnabled());
  }
  menu->findChild<QAction*>(action)->trigger();
  // Hidden explicitly, so that the next MenuTick waits for a new popup rather than finding this
  // one still visible.
  menu->hide();
}

// ---- Ticks ------------------------------------------------------------------

void SearchPageTest::StateIconsTickRowsOneByOne_data() {
  QTest::addColumn<QString>("image");
  QTest::addColumn<int>("entry");
  // The second row covers a one-row list, where the header goes straight from unticked to ticked
  // and back, the case the ternaries below choose.
  QTest::newRow("ntfs Text Files") << "ntfs" << kTextFiles;
  QTest::newRow("fat16 Picture Files, one row") << "fat16" << kPictureFiles;
}

void SearchPageTest::StateIconsTickRowsOneByOne() {
  QFETCH(QString, image);
  QFETCH(int, entry);
  FillWithGroup(image.toLatin1().constData(), entry);
  // Snapshot taken before any click; the final comparison shows that the page's ticks never reach
  // the engine's tree.
  const std::vector<int> engineTicks = EngineTicks();
  const int rows = model_->rowCount();
  QCOMPARE(header_->State(), kHeaderUnticked);

  for (int row = 0; row < rows; ++row) {
    ClickStateIcon(row);
    QCOMPARE(RowTick(row), static_cast<int>(kTicked));
    QCOMPARE(model_->IntegerField(row, kSearchFieldTick), int64_t{kTicked});
    // With three rows: after rows 0 and 1 the header is partly ticked, after row 2 it is ticked.
    // With one row it is ticked at once.
    QCOMPARE(header_->State(), row + 1 < rows ? kHeaderPartly : kHeaderTicked);
  }
  const int last = rows - 1;
  ClickStateIcon(last);
  QCOMPARE(RowTick(last), static_cast<int>(kUnticked));
  // Unticking the last row leaves rows - 1 ticked: partly for several rows, unticked when that was
  // the only one.
  QCOMPARE(header_->State(), rows > 1 ? kHeaderPartly : kHeaderUnticked);
  // A click beside the state icon selects the row and ticks nothing.
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {},
                    RowCell(last, 1).center());
  QCOMPARE(RowTick(last), static_cast<int>(kUnticked));
  QCOMPARE(list_->currentIndex().row(), last);
  // Space ticks the current row, and again unticks it.
  QTest::keyClick(list_, Qt::Key_Space);
  QCOMPARE(RowTick(last), static_cast<int>(kTicked));
  QCOMPARE(header_->State(), kHeaderTicked);
  QTest::keyClick(list_, Qt::Key_Space);
  QCOMPARE(RowTick(last), static_cast<int>(kUnticked));

  QVERIFY(EngineTicks() == engineTicks);
}

void SearchPageTest::HeaderCheckBoxTicksAllOrNone() {
  FillWithGroup("ntfs", kTextFiles);
  const std::vector<int> engineTicks = EngineTicks();
  // True only when every row carries `tick`; an empty list would also pass.
  const auto allRows = [this](int tick) {
    for (int row = 0; row < model_->rowCount(); ++row) {
      if (RowTick(row) != tick) return false;
    }
    return true;
  };
  ClickHeaderBox();  // unticked: all
  QCOMPARE(header_->State(), kHeaderTicked);
  QVERIFY(allRows(kTicked));
  ClickHeaderBox();  // ticked: none
  QCOMPARE(header_->State(), kHeaderUnticked);
  QVERIFY(allRows(kUnticked));
  // Ticks row 1 alone, so that the next header click starts from the partly ticked state.
  ClickStateIcon(1);
  QCOMPARE(header_->State(), kHeaderPartly);
  ClickHeaderBox();  // partly: none
  QCOMPARE(header_->State(), kHeaderUnticked);
  QVERIFY(allRows(kUnticked));
  QVERIFY(EngineTicks() == engineTicks);
}

void SearchPageTest::ContextMenuChecksAndUnchecks() {
  FillWithGroup("sample", kPictureFiles);
  // The steps below rely on exactly two rows: ticking the second row completes the list.
  QCOMPARE(model_->rowCount(), 2);
  const std::vector<int> engineTicks = EngineTicks();
  auto* folderList =
      main_->resultPage()->findChild<QTreeView*>("LwVclListView1");
  const int folderRows = folderList->model()->rowCount();

  struct Step {
    int row;
    const char* action;
    int rowTick;
    int header;
  };
  // The third step repeats a Check on a ticked row: the row and the header must stay ticked.
  const Step steps[] = {
      {0, "MCheck", kTicked, kHeaderPartly},
      {1, "MCheck", kTicked, kHeaderTicked},
      {1, "MCheck", kTicked, kHeaderTicked},
      {0, "MUncheck", kUnticked, kHeaderPartly},
      {1, "MUncheck", kUnticked, kHeaderUnticked},
  };
  for (const Step& step : steps) {
    MenuTick(step.row, step.action);
    // A QVERIFY failing inside MenuTick returns only from MenuTick; this check stops the loop
    // before it works on a menu that never opened.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(RowTick(step.row), step.rowTick);
    QCOMPARE(header_->State(), step.header);
  }
  // Neither the engine nor the folder list saw any of it.
  QVERIFY(EngineTicks() == engineTicks);
  QCOMPARE(folderList->model()->rowCount(), folderRows);
}

// ---- Sorting ----------------------------------------------------------------

void SearchPageTest::SortBySizeTwiceThenAfterRefill() {
  FillWithGroup("ntfs", kTextFiles);
  // More than three rows, so that both sort orders and the tick's movement can be told apart.
  QVERIFY(model_->rowCount() > 3);
  // The tick goes with its row.
  ClickStateIcon(0);
  // The row is recorded by its node, which goes with it through every sort, unlike its row number.
  const ResultNode* tickedNode = model_->NodeAt(0);

  // Compares neighbours only; equal sizes pass in either direction.
  const auto sizesInOrder = [this](bool ascending) {
    for (int row = 1; row < model_->rowCount(); ++row) {
      const int64_t before = model_->IntegerField(row - 1, kSearchFieldSize);
      const int64_t after = model_->IntegerField(row, kSearchFieldSize);
      if (ascending ? before > after : before < after) return false;
    }
    return true;
  };
  // True when exactly the row holding tickedNode is ticked and no other row is.
  const auto tickedRows = [this, tickedNode] {
    for (int row = 0; row < model_->rowCount(); ++row) {
      const bool ticked = RowTick(row) == kTicked;
      if (ticked != (model_->NodeAt(row) == tickedNode)) return false;
    }
    return true;
  };
  // Three clicks on the same column toggle the order: ascending, descending, ascending again.
  for (const Qt::SortOrder order :
       {Qt::AscendingOrder, Qt::DescendingOrder, Qt::AscendingOrder}) {
    ClickColumn(kSizeColumn);
    QCOMPARE(header_->sortIndicatorSection(), kSizeColumn);
    QCOMPARE(header_->sortIndicatorOrder(), order);
    QVERIFY(sizesInOrder(order == Qt::AscendingOrder));
    QVERIFY(tickedRows());
  }
  // Another column starts ascending.
  ClickColumn(kPathColumn);
  QCOMPARE(header_->sortIndicatorSection(), kPathColumn);
  QCOMPARE(header_->sortIndicatorOrder(), Qt::AscendingOrder);
  // Paths compare case-insensitively, so "a/" may come before "B/".
  for (int row = 1; row < model_->rowCount(); ++row) {
    QVERIFY(model_->TextField(row - 1, kSearchFieldPath)
                .compare(model_->TextField(row, kSearchFieldPath),
                         Qt::CaseInsensitive) <= 0);
  }

  // A new fill forgets the order; the next click on Size is ascending.
  FilterChoice again;
  again.entry = kTextFiles;
  // btnSearch1 is the search page's own Find button.
  QVERIFY(
      RunFilterDialog(page_->findChild<QWidget*>("btnSearch1"), again).shown);
  // -1 means no section holds the sort indicator.
  QCOMPARE(header_->sortIndicatorSection(), -1);
  ClickColumn(kSizeColumn);
  QCOMPARE(header_->sortIndicatorOrder(), Qt::AscendingOrder);
  QVERIFY(sizesInOrder(true));
}

// ---- Back, Find, language, scan start -------------------------------------

void SearchPageTest::BackAsksFirst_data() {
  QTest::addColumn<int>("answer");
  QTest::newRow("No keeps the list") << static_cast<int>(kIdNo);
  QTest::newRow("Yes shows the result page") << static_cast<int>(kIdYes);
}

void SearchPageTest::BackAsksFirst() {
  QFETCH(int, answer);
  // Scanned without FillWithGroup, because a folder has to be ticked on the result page before the
  // search.
  QVERIFY(OpenScanResults(main_, "ntfs"));
  // A folder ticked on the result page before the search.
  auto* tree = main_->resultPage()->findChild<QTreeWidget*>("LwVclTreeView1");
  auto* folderList =
      main_->resultPage()->findChild<QTreeView*>("LwVclListView1");
  QTreeWidgetItem* root = tree->topLevelItem(0);
  QVERIFY(root != nullptr && root->childCount() > 0);
  // Ticks the engine node of the root's first child; RefreshTickIcons and FillListview bring the
  // tree icons and the folder list in step with that tick.
  ClickNtfsNode(NodeOf(root->child(0)), kTicked);
  RefreshTickIcons(root->child(0));
  main_->resultPage()->FillListview(root);
  // The snapshots are taken after the folder tick and before the search, so the Yes branch can
  // check that the result page comes back exactly as it was left.
  const std::vector<int> engineTicks = EngineTicks();
  const int treeItems = root->childCount();
  const int folderRows = folderList->model()->rowCount();
  const int firstRowState =
      folderList->model()->index(0, 0).data(kStateIconRole).toInt();

  FilterChoice choice;
  choice.entry = kTextFiles;
  QVERIFY(RunFilterDialog(main_->resultPage()->findChild<QWidget*>("btnSearch"),
                          choice)
              .shown);
  // A row ticked on the search page lets the No branch show that the list, tick included, is kept.
  ClickStateIcon(0);
  const int rows = model_->rowCount();

  // Gives `answer` to the next message box and records the texts it was asked.
  MessageBoxAnswerer answerer({answer});
  QTest::mouseClick(page_->findChild<QWidget*>("btnBack1"), Qt::LeftButton);
  // Exactly one question is asked, with the LabBack caption.
  QCOMPARE(answerer.Texts(), QStringList{Caption("LabBack")});
  const ConsoleState& state = TheConsoleState();
  if (answer == kIdNo) {
    QVERIFY(page_->isVisible());
    QCOMPARE(model_->rowCount(), rows);
    QCOMPARE(RowTick(0), static_cast<int>(kTicked));
    return;
  }
  QVERIFY(!page_->isVisible());
  QCOMPARE(model_->rowCount(), 0);
  // Yes clears the rows in all three places: the model, the console state's count and the engine's
  // list.
  QCOMPARE(state.searchRowCount, 0);
  QCOMPARE(GetListCount(state.searchList), 0);
  // The result page shows again as it was.
  QWidget* atCentre =
      main_->panMain()->childAt(main_->panMain()->rect().center());
  QVERIFY(atCentre != nullptr && main_->resultPage()->isAncestorOf(atCentre));
  QCOMPARE(root->childCount(), treeItems);
  QCOMPARE(folderList->model()->rowCount(), folderRows);
  QCOMPARE(folderList->model()->index(0, 0).data(kStateIconRole).toInt(),
           firstRowState);
  QVERIFY(EngineTicks() == engineTicks);
}

void SearchPageTest::FindAgainReplacesTheList() {
  FillWithGroup("ntfs", kTextFiles);
  // All rows are ticked and the list is sorted first, so the second Find has to reset both.
  ClickHeaderBox();
  QCOMPARE(header_->State(), kHeaderTicked);
  ClickColumn(kSizeColumn);

  FilterChoice pictures;
  pictures.entry = kPictureFiles;
  QVERIFY(RunFilterDialog(page_->findChild<QWidget*>("btnSearch1"), pictures)
              .shown);
  QVERIFY(page_->isVisible());
  QVERIFY(model_->rowCount() > 0);
  for (int row = 0; row < model_->rowCount(); ++row) {
    QVERIFY(model_->TextField(row, kSearchFieldName).endsWith(".jpg"));
    QCOMPARE(RowTick(row), static_cast<int>(kUnticked));
  }
  QCOMPARE(header_->State(), kHeaderUnticked);
  QCOMPARE(header_->sortIndicatorSection(), -1);
}

void SearchPageTest::LanguageChangeReachesTheList() {
  FillWithGroup("sample", kPictureFiles);
  // English captions before the language is loaded.
  QCOMPARE(model_->headerData(0, Qt::Horizontal).toString(),
           QString("File path"));
  QCOMPARE(model_->headerData(3, Qt::Horizontal).toString(), QString("Size"));
  QCOMPARE(model_->index(0, 2).data().toString(), QString("Very good"));
  QVERIFY(g_AidmateDLL_LoadLanguage(":/translations/de.lng"));
  // The change reaches the main window as an event.
  QTRY_COMPARE(model_->headerData(0, Qt::Horizontal).toString(),
               Caption("LabPath"));
  // Guards against a caption that stayed English, which would let the wait above pass without any
  // change.
  QVERIFY(Caption("LabPath") != QString("File path"));
  QCOMPARE(model_->headerData(1, Qt::Horizontal).toString(),
           Caption("LabFilename"));
  QCOMPARE(model_->headerData(2, Qt::Horizontal).toString(),
           Caption("LabFilestatue"));
  QCOMPARE(model_->headerData(5, Qt::Horizontal).toString(),
           Caption("LabModifydate"));
  // Cell text of the status column is translated as well, not only the headers.
  QCOMPARE(model_->index(0, 2).data().toString(), QString("Sehr gut"));
  QCOMPARE(page_->findChild<QPushButton*>("btnBack1")->text(),
           QString("Zurück"));
}

void SearchPageTest::ScanStartHidesThePage() {
  FillWithGroup("sample", kPictureFiles);
  // The call made when a scan starts: it hides the page and empties its list.
  main_->Initscan();
  QVERIFY(!page_->isVisible());
  QCOMPARE(model_->rowCount(), 0);
  QCOMPARE(TheConsoleState().searchRowCount, 0);
}

void SearchPageTest::EmptyResultTreeGivesEmptyList() {
  // A volume of zeros: the scan ends with an empty result tree.
  undel::testing::TempDir folder;
  const std::filesystem::path image = folder.path() / "zeros.img";
  // 1 << 20 zero bytes, a 1 MiB image.
  undel::testing::WriteFile(image, std::vector<uint8_t>(1 << 20, 0));
  undel::testing::ScanThroughEngine(QString::fromStdString(image.string()),
                                    true);
  ResultNode* first = nullptr;
  QCOMPARE(static_cast<int>(GetTreeFirst(&first)), 0);
  // Filled directly, without the filter dialog, from a tree with no first node.
  page_->FillSearchList();
  QVERIFY(page_->isVisible());
  QCOMPARE(model_->rowCount(), 0);
  QCOMPARE(TheConsoleState().searchRowCount, 0);
  // The header stays unticked with no rows to tick.
  ClickHeaderBox();  // nothing to tick
  QCOMPARE(header_->State(), kHeaderUnticked);
}

// ---- Which nodes are searched
// -------------------------------------------------

void SearchPageTest::OnlyTheFirstTopLevelNodeIsSearched_data() {
  QTest::addColumn<QString>("rootName");
  QTest::addColumn<QString>("rootPath");
  // A bare name gets a "/" appended ("R" gives "R/"); a name that already ends in a separator is
  // used as it is, without a second one.
  QTest::newRow("a name") << "R"
                          << "R/";
  QTest::newRow("a name ending in a separator") << "/media/usb/"
                                                << "/media/usb/";
}

void SearchPageTest::OnlyTheFirstTopLevelNodeIsSearched() {
  QFETCH(QString, rootName);
  QFETCH(QString, rootPath);
  SetNtfs(1);  // the hand-made entries are NTFS entries
  HandTree hand;
  // Of the nine files below, three are listed. live.txt differs from a.txt only in its third
  // argument; inside.txt and unlisted.txt are hidden by isListed; lost.txt and T3.txt lie under
  // later top-level nodes.
  ResultNode* root = hand.Node(rootName.toStdU16String(), true, false, nullptr);
  ResultNode* a = hand.Node(u"A", true, false, root);
  hand.Node(u"a.txt", false, true, a, 10);
  hand.Node(u"live.txt", false, false, a, 10);
  ResultNode* b = hand.Node(u"B", true, true, a);
  hand.Node(u"b.txt", false, true, b, 10);
  ResultNode* dropped = hand.Node(u"Dropped", true, false, root);
  hand.Node(u"inside.txt", false, true, dropped, 10);
  // isListed 0 on a folder hides the whole subtree, here inside.txt; on a file it hides just that
  // file.
  dropped->isListed = 0;
  hand.Node(u"unlisted.txt", false, true, root, 10)->isListed = 0;
  hand.Node(u"r.txt", false, true, root, 10);
  ResultNode* second = hand.Node(u"T1", true, false, nullptr);
  hand.Node(u"lost.txt", false, true, second, 10);
  ResultNode* third = hand.Node(u"T3.txt", false, true, nullptr, 10);
  // Chains the two other nodes as the root's next siblings: three top-level nodes, of which only
  // the first is searched.
  HandTree::ChainAfter(root, second);
  HandTree::ChainAfter(second, third);

  const uint32_t list = AddList();
  // FillSearchRows returns the number of rows it added.
  QCOMPARE(FillSearchRows(list, root, true), 3);
  // Depth first in child order: A's files, then B's, then the root's.
  QCOMPARE(ListedFiles(list),
           (QStringList{rootPath + "A/a.txt", rootPath + "A/B/b.txt",
                        rootPath + "r.txt"}));
  int64_t tick = 0;
  GetSortValue(&tick, 0, kSearchFieldTick, list);
  QCOMPARE(tick, int64_t{kUnticked});
  // A second fill replaces the rows; a null root leaves none.
  QCOMPARE(FillSearchRows(list, nullptr, true), 0);
  QCOMPARE(GetListCount(list), 0);
}

void SearchPageTest::DeepTreeIsSearchedWithoutRecursion() {
  SetNtfs(1);
  // 100,000 nested folders; the fill has to walk down the whole chain to reach deep.txt.
  constexpr int kDepth = 100'000;
  HandTree hand;
  ResultNode* root = hand.Node(u"R", true, false, nullptr);
  ResultNode* folder = root;
  for (int level = 0; level < kDepth; ++level) {
    folder = hand.Node(u"d", true, false, folder);
  }
  hand.Node(u"deep.txt", false, true, folder, 10);
  hand.Node(u"top.txt", false, true, root, 10);

  const uint32_t list = AddList();
  QCOMPARE(FillSearchRows(list, root, true), 2);
  // "R/" and "d/" per level; the text's byte count includes its NUL.
  char16_t unit = 0;
  // A one-unit buffer is enough, because the call returns the full byte count whatever the buffer
  // size. Example: 2 units for "R/", 200,000 for the "d/" levels and 1 for the NUL, 200,003 units
  // in all, or 400,006 bytes.
  const uint32_t pathBytes =
      GetSortValueN(&unit, sizeof(unit), 0, kSearchFieldPath, list);
  QCOMPARE(pathBytes, static_cast<uint32_t>((2 + 2 * kDepth + 1) * 2));
  // deep.txt comes first because its chain is R's first child; value(1) yields an empty string if
  // there is no second row.
  QCOMPARE(ListedFiles(list).value(1), QString("R/top.txt"));
}

// The path column shows a row's folder from the scanned image's own name
// on, not the folders the image lies in; the tooltip and the list keep the
// whole path (a recovery reads it from there).
void SearchPageTest::PathColumnStartsAtTheDrivesName() {
  FillWithGroup("ntfs", kTextFiles);
  // The full path of the fixture; only its last part appears in the column.
  const QString image = undel::testing::FixturePath("ntfs");
  const QString imageName = QFileInfo(image).fileName();
  for (int row = 0; row < model_->rowCount(); ++row) {
    const QString stored = model_->TextField(row, kSearchFieldPath);
    const QModelIndex cell = model_->index(row, 0);
    QVERIFY2(stored.startsWith(image + '/'), qPrintable(stored));
    QCOMPARE(cell.data().toString(),
             imageName + '/' + stored.mid(image.size() + 1));
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), stored);
  }
}

CONSOLE_TEST_MAIN(SearchPageTest)
#include "search_page_test.moc"
