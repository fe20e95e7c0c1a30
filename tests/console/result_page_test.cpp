// The result page with real scans of the fixture images: which folders the
// tree shows, what the folder list says about each item, ticking through
// the tree's and the list's state icons, the header check box and the
// context menu, sorting, double clicks into folders, the deleted-only
// switch with its tip, and Back. The page is driven by real mouse clicks.
#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "console/controls/HeaderCheckBox.h"
#include "console/controls/StateIconDelegate.h"
#include "console/lists/FolderListFill.h"
#include "console/lists/FolderListModel.h"
#include "console/lists/FolderTree.h"
#include "console/pages/ResultPage.h"
#include "console/support/ConsoleHelpers.h"
#include "console/support/ConsoleState.h"
#include "console/support/FirstRun.h"
#include "console/support/TextTable.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"
#include "tests/console/console_harness.h"
#include "tests/console/found_items.h"
#include "tests/fixtures.h"
#include "tests/hand_tree.h"

using undel::testing::FixturePath;
using undel::testing::FoundItems;
using undel::testing::HandTree;
using undel::testing::LastPart;
using undel::testing::ListedTime;
using undel::testing::LoadManifest;
using undel::testing::ManifestItem;
using undel::testing::MessageBoxAnswerer;
using undel::testing::ParentOf;
using undel::testing::ScanThroughEngine;
using undel::testing::ShowFreshConsole;

namespace {

// Expected values of the kStateIconRole data and of a node's tick: unticked, partly ticked, ticked
// and not tickable. The tests compare these against the tree items, the list rows and the engine's
// nodes.
constexpr int kStateUnticked = 1;
constexpr int kStatePartly = 2;
constexpr int kStateTicked = 3;
constexpr int kStateNotTickable = 4;

// ---- What the manifest says the page shows ----------------------------------

void AddAncestors(const std::string& path, std::set<QString>& folders) {
  // Walks upward through each path ParentOf yields and stops once it yields an empty string. The
  // item's own path is never inserted, only the folders above it.
  for (std::string up = ParentOf(path); !up.empty(); up = ParentOf(up)) {
    folders.insert(QString::fromStdString(up));
  }
}

// Folders with a deleted file somewhere below them.
std::set<QString> FoldersHoldingDeleted(
    const std::vector<ManifestItem>& items) {
  // The set orders and de-duplicates the paths, so folders shared by many deleted files appear
  // once.
  std::set<QString> folders;
  for (const ManifestItem& item : items) {
    // Only deleted files count. A deleted folder with nothing deleted below it adds no path, and
    // neither does a live file.
    if (item.deleted && !item.isDirectory) AddAncestors(item.path, folders);
  }
  return folders;
}

// Every folder the manifest implies: each listed directory, plus every ancestor of every item. A
// folder that only appears in a file's path is included as well.
std::set<QString> AllFolders(const std::vector<ManifestItem>& items) {
  std::set<QString> folders;
  for (const ManifestItem& item : items) {
    if (item.isDirectory) folders.insert(QString::fromStdString(item.path));
    AddAncestors(item.path, folders);
  }
  return folders;
}

// ---- Reading the page -------------------------------------------------------

void CollectPaths(QTreeWidgetItem* item, const QString& path,
                  std::set<QString>& paths) {
  // Builds each child's path by joining item texts with "/". The root's own text is left out
  // because the top call starts with an empty path. The result has the same form as the manifest's
  // relative paths, such as "Documents/Reports".
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    const QString childPath =
        path.isEmpty() ? child->text(0) : path + "/" + child->text(0);
    paths.insert(childPath);
    CollectPaths(child, childPath, paths);
  }
}

// Every folder below the tree's root, by its path from the root.
std::set<QString> TreePaths(QTreeWidget* tree) {
  // Only the first top-level item is read. An empty tree gives an empty set.
  std::set<QString> paths;
  if (tree->topLevelItemCount() > 0) {
    CollectPaths(tree->topLevelItem(0), QString(), paths);
  }
  return paths;
}

// Follows the path one name at a time from the root; an empty path returns the root itself. For
// "Documents/Reports" it takes the root's child named Documents, then that child's child named
// Reports. A missing name sets item to null, and the loop guard keeps it null for the remaining
// parts. If two children share a name, the last one wins.
QTreeWidgetItem* FindFolder(QTreeWidget* tree, const QString& path) {
  QTreeWidgetItem* item = tree->topLevelItem(0);
  if (path.isEmpty()) return item;
  for (const QString& name : path.split('/')) {
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; item != nullptr && i < item->childCount(); ++i) {
      if (item->child(i)->text(0) == name) next = item->child(i);
    }
    item = next;
  }
  return item;
}

// Column 0's kStateIconRole value. An item with no such data reads as 0, which matches none of the
// state constants.
int StateIconOfItem(const QTreeWidgetItem* item) {
  return item->data(0, kStateIconRole).toInt();
}

// Only used in failure messages. The set gives the paths in sorted order, so two messages can be
// compared by eye.
QString Join(const std::set<QString>& paths) {
  QStringList list(paths.begin(), paths.end());
  return list.join(", ");
}

// Answers the tip dialog whenever it shows: counts it, optionally ticks
// "Do not show this message in future", and presses OK.
class TipAnswerer {
 public:
  // Polls every 10 ms for the active modal widget. The timer only fires while an event loop runs,
  // such as the one the tip dialog runs while it is shown. Only a visible modal named "frmExplain"
  // is answered; anything else is left alone.
  TipAnswerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal->objectName() != "frmExplain" ||
          !modal->isVisible()) {
        // Clearing the remembered dialog means a later showing is counted again, even if the same
        // widget object is reused.
        answered_ = nullptr;  // the next showing is a new one
        return;
      }
      // After OK is clicked, the dialog can stay active for a few more timer ticks. Comparing
      // against answered_ stops it from being counted or clicked twice.
      if (modal == answered_) return;  // still on its way out
      answered_ = modal;
      ++shown_;
      if (tickDoNotShow_) {
        // The box is ticked before OK is pressed, so the choice is already set when the dialog is
        // answered. It is clicked only if not already checked; a second click would untick it.
        auto* box = modal->findChild<QCheckBox*>("XCheckBox1");
        if (box != nullptr && !box->isChecked()) box->click();
      }
      auto* ok = modal->findChild<QPushButton*>("Button1");
      if (ok != nullptr) ok->click();
    });
    timer_.start();
  }
  int Shown() const { return shown_; }
  void TickDoNotShow(bool tick) { tickDoNotShow_ = tick; }

 private:
  QTimer timer_;
  // A QPointer, so it reads null once the answered dialog is deleted instead of pointing at a
  // freed widget.
  QPointer<QWidget> answered_;
  int shown_ = 0;
  bool tickDoNotShow_ = false;
};

}  // namespace

// A Qt Test object. Qt Test runs init before and cleanup after every test function, and each
// *_data function supplies the rows its test runs once per row.
class ResultPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void TreeShowsFoldersHoldingDeletedFiles_data();
  void TreeShowsFoldersHoldingDeletedFiles();
  void TreeShowsEveryFolderWhenAllAreShown_data();
  void TreeShowsEveryFolderWhenAllAreShown();
  void FurtherTopLevelFoldersBecomeLastChildrenOfTheRoot();
  void FolderListRows_data();
  void FolderListRows();
  void TickingAFolderInTheTree_data();
  void TickingAFolderInTheTree();
  void HeaderCheckBoxTicksAllPartlyNone();
  void ContextMenuChecksWhatCanBeTicked_data();
  void ContextMenuChecksWhatCanBeTicked();
  void RecoverThisOneNamesTheMenuItem();
  void SortBySizeTwiceThenAfterRefill();
  void DoubleClickOpensFoldersOnly_data();
  void DoubleClickOpensFoldersOnly();
  void KeyboardTicksAndOpens();
  void TipShowsOncePerSwitchUntilTurnedOff();
  void BackAsksFirst_data();
  void BackAsksFirst();
  void EmptyResultTreeShowsNothing();
  void LanguageChangeReachesThePage();

 private:
  void OpenResults(const char* image);
  void ShowAllEntries();
  void MakeVisible(QTreeWidgetItem* item);
  void ClickTreeItem(QTreeWidgetItem* item);
  void ClickTreeStateIcon(QTreeWidgetItem* item);
  void OpenFolder(const QString& path);
  int RowNamed(const QString& name) const;
  QRect RowCell(int row, int column) const;
  void ClickListStateIcon(int row);
  void ClickHeaderCheckBox();
  void ClickColumn(int column);
  std::vector<int> RowStates() const;

  QWidget* Named(const char* name) const {
    return page_->findChild<QWidget*>(name);
  }

  // Widgets found by object name in init. They belong to the console that init creates and cleanup
  // destroys, so they are only valid during one test function.
  TfrmMain* main_ = nullptr;
  ResultPage* page_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QTreeView* list_ = nullptr;
  FolderListModel* model_ = nullptr;
  HeaderCheckBox* header_ = nullptr;
  QCheckBox* onlyDeleted_ = nullptr;
};

void ResultPageTest::init() {
  // The whole console, as the program makes it; the page lives in panMain.
  main_ = ShowFreshConsole().frmMain;
  // Every test starts from a freshly shown console. The page must be the one ResultPage parented
  // in panMain, as the program lays it out.
  page_ = main_->resultPage();
  QVERIFY(page_ != nullptr);
  QCOMPARE(page_->objectName(), QString("panResult"));
  QVERIFY(page_->parentWidget() == main_->panMain());
  tree_ = page_->findChild<QTreeWidget*>("LwVclTreeView1");
  list_ = page_->findChild<QTreeView*>("LwVclListView1");
  header_ = page_->findChild<HeaderCheckBox*>("LwVclListCheckbox1");
  onlyDeleted_ = page_->findChild<QCheckBox*>("XCheckBox1");
  QVERIFY(tree_ && list_ && header_ && onlyDeleted_);
  model_ = qobject_cast<FolderListModel*>(list_->model());
  QVERIFY(model_);
  // A fresh console starts in deleted-only mode, both on the switch and in the shared console
  // state. Tests that need live items too call ShowAllEntries.
  QVERIFY(onlyDeleted_->isChecked());
  QVERIFY(TheConsoleState().onlyDeleted);
}

void ResultPageTest::cleanup() {
  // Tears down the console built by init; the next init looks up every widget again.
  DestroyConsole();
  page_ = nullptr;
}

void ResultPageTest::OpenResults(const char* image) {
  // FAT: a full scan, which also finds what lies in deleted folders.
  const bool ntfs = QByteArray(image).startsWith("ntfs");
  QVERIFY(ScanThroughEngine(FixturePath(image), ntfs, !ntfs));
  // The state's file-system flag is set before Initscan and ShowScanResults read it, in the same
  // order the console uses.
  TheConsoleState().scanNtfs = ntfs;
  main_->Initscan();
  main_->ShowScanResults();
  QVERIFY(page_->isVisible());
  // A successful result view always has exactly one top-level item, the volume's root, which every
  // FindFolder lookup starts from.
  QVERIFY(tree_->topLevelItemCount() == 1);
}

void ResultPageTest::ShowAllEntries() {
  // The answerer lives only for this click. It answers the tip that switching to all entries may
  // show, which would otherwise block the click in its modal loop.
  TipAnswerer tip;
  QTest::mouseClick(onlyDeleted_, Qt::LeftButton);
  QVERIFY(!onlyDeleted_->isChecked());
  QVERIFY(!TheConsoleState().onlyDeleted);
}

void ResultPageTest::MakeVisible(QTreeWidgetItem* item) {
  // Expands every ancestor and scrolls to the item, because a hidden or off-screen item has no
  // usable visual rect to click.
  for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
    up->setExpanded(true);
  }
  tree_->scrollToItem(item);
  // Lets the expansion and scrolling be laid out before a caller reads the item's rect.
  QCoreApplication::processEvents();
}

void ResultPageTest::ClickTreeItem(QTreeWidgetItem* item) {
  MakeVisible(item);
  // The click goes 48 px in from the row's left edge, at its vertical centre. That must stay clear
  // of the state icon, or the click would tick instead of select.
  const QRect cell = tree_->visualItemRect(item);
  // On the name, right of the state icon and the picture.
  QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {},
                    QPoint(cell.left() + 48, cell.center().y()));
}

void ResultPageTest::ClickTreeStateIcon(QTreeWidgetItem* item) {
  MakeVisible(item);
  // StateIconRect, taken from the state icon delegate, gives the icon's area within the row.
  // Clicking its centre ticks the item rather than selecting it, as TickingAFolderInTheTree
  // checks.
  QTest::mouseClick(tree_->viewport(), Qt::LeftButton, {},
                    StateIconRect(tree_->visualItemRect(item)).center());
}

void ResultPageTest::OpenFolder(const QString& path) {
  QTreeWidgetItem* item = FindFolder(tree_, path);
  // Fails with the path in the message when the folder is not in the tree.
  QVERIFY2(item != nullptr, qPrintable(path));
  ClickTreeItem(item);
  // Opening a folder both selects its tree item and makes it the displayed node, which is what
  // fills the folder list.
  QCOMPARE(tree_->selectedItems().value(0), item);
  QCOMPARE(TheConsoleState().displayedNode, item);
}

// A linear search over the column 0 display text. It returns the first matching row, or -1 if no
// row has that name.
int ResultPageTest::RowNamed(const QString& name) const {
  for (int row = 0; row < model_->rowCount(); ++row) {
    if (model_->index(row, 0).data().toString() == name) return row;
  }
  return -1;
}

QRect ResultPageTest::RowCell(int row, int column) const {
  const QModelIndex index = model_->index(row, column);
  // Scrolls first, because a row outside the viewport would give a rect the click could not reach.
  list_->scrollTo(index);
  return list_->visualRect(index);
}

void ResultPageTest::ClickListStateIcon(int row) {
  QTest::mouseClick(list_->viewport(), Qt::LeftButton, {},
                    StateIconRect(RowCell(row, 0)).center());
}

void ResultPageTest::ClickHeaderCheckBox() {
  // CheckBoxRect is in the header viewport's coordinates, which is where the click is sent.
  QTest::mouseClick(header_->viewport(), Qt::LeftButton, {},
                    header_->CheckBoxRect().center());
}

void ResultPageTest::ClickColumn(int column) {
  // The section's centre in viewport coordinates. sectionViewportPosition already allows for
  // horizontal scrolling.
  const int x = header_->sectionViewportPosition(column) +
                header_->sectionSize(column) / 2;
  QTest::mouseClick(header_->viewport(), Qt::LeftButton, {},
                    QPoint(x, header_->height() / 2));
}

// The state icon of every row, in the model's current row order.
std::vector<int> ResultPageTest::RowStates() const {
  std::vector<int> states;
  for (int row = 0; row < model_->rowCount(); ++row) {
    states.push_back(model_->index(row, 0).data(kStateIconRole).toInt());
  }
  return states;
}

// ---- Tree -------------------------------------------------------------------

void ResultPageTest::TreeShowsFoldersHoldingDeletedFiles_data() {
  // Runs once on the NTFS fixture and once on the FAT16 fixture.
  QTest::addColumn<QString>("image");
  QTest::newRow("ntfs") << "ntfs";
  QTest::newRow("fat16") << "fat16";
}

void ResultPageTest::TreeShowsFoldersHoldingDeletedFiles() {
  QFETCH(QString, image);
  // The image names are plain ASCII, so Latin-1 gives the fixture name as the helpers expect it.
  OpenResults(image.toLatin1().constData());
  // With the default deleted-only switch, the tree must match exactly the folders that have a
  // deleted file beneath them.
  const std::set<QString> expected =
      FoldersHoldingDeleted(FoundItems(image.toLatin1().constData()));
  const std::set<QString> shown = TreePaths(tree_);
  QVERIFY2(shown == expected, qPrintable("shown: " + Join(shown) +
                                         "\nexpected: " + Join(expected)));
  // The root is displayed and Find and Recover are usable.
  QCOMPARE(TheConsoleState().displayedNode, tree_->topLevelItem(0));
  // The root starts expanded, so its first level of folders is visible straight after the scan.
  QVERIFY(tree_->topLevelItem(0)->isExpanded());
  QVERIFY(Named("btnSearch")->isEnabled());
  QVERIFY(Named("btnRecovery")->isEnabled());
}

void ResultPageTest::TreeShowsEveryFolderWhenAllAreShown_data() {
  // Reuses the same two fixture rows.
  TreeShowsFoldersHoldingDeletedFiles_data();
}

void ResultPageTest::TreeShowsEveryFolderWhenAllAreShown() {
  QFETCH(QString, image);
  OpenResults(image.toLatin1().constData());
  // All entries are shown, so live folders must now appear in the tree as well.
  ShowAllEntries();
  const std::set<QString> expected =
      AllFolders(FoundItems(image.toLatin1().constData()));
  const std::set<QString> shown = TreePaths(tree_);
  const std::set<QString> holding =
      FoldersHoldingDeleted(FoundItems(image.toLatin1().constData()));
  // Every folder the manifest implies must appear exactly once.
  for (const QString& folder : expected) {
    QVERIFY2(shown.count(folder) == 1, qPrintable("missing " + folder));
  }
  // Beyond the manifest only the volume's own system folders show.
  for (const QString& folder : shown) {
    // The '$' test looks at the whole path, so extra folders nested below a '$' folder pass too.
    QVERIFY2(expected.count(folder) == 1 || folder.startsWith('$'),
             qPrintable("unexpected " + folder));
  }
  // Folders without deleted files cannot be ticked.
  for (const QString& folder : shown) {
    // '$' folders are skipped because the manifest says nothing about what they hold.
    if (holding.count(folder) == 0 && !folder.startsWith('$')) {
      // In all-entries mode, a folder with no deleted file beneath it shows but cannot be ticked.
      QCOMPARE(StateIconOfItem(FindFolder(tree_, folder)), kStateNotTickable);
    }
  }
  QCOMPARE(TheConsoleState().displayedNode, tree_->topLevelItem(0));
}

void ResultPageTest::FurtherTopLevelFoldersBecomeLastChildrenOfTheRoot() {
  // The hand-made nodes are NTFS entries, so the engine is switched to NTFS before they are read.
  SetNtfs(1);  // the hand-made entries are NTFS entries
  HandTree hand;
  // The root R holds A, which holds the deleted gone.txt. T1 holds a deleted file, T2 only a live
  // one, and T3.txt is a file lying next to the folders at the top.
  ResultNode* root = hand.Node(u"R", true, false, nullptr);
  ResultNode* inner = hand.Node(u"A", true, false, root);
  hand.Node(u"gone.txt", false, true, inner);
  ResultNode* second = hand.Node(u"T1", true, false, nullptr);
  hand.Node(u"lost.txt", false, true, second);
  ResultNode* third = hand.Node(u"T2", true, false, nullptr);
  hand.Node(u"live.txt", false, false, third);
  ResultNode* file = hand.Node(u"T3.txt", false, true, nullptr);
  // Chains T1, T2 and T3.txt after R as further top-level entries. BuildFolderTree, started from
  // R, must hang the later folders under R after R's own children.
  HandTree::ChainAfter(root, second);
  HandTree::ChainAfter(second, third);
  HandTree::ChainAfter(third, file);

  struct Case {
    bool onlyDeleted;
    QStringList rootChildren;
  };
  // In deleted-only mode T2 drops out, because it holds only a live file. In both modes T3.txt
  // never becomes a tree folder, because it is a file.
  for (const Case& c :
       {Case{true, {"A", "T1"}}, Case{false, {"A", "T1", "T2"}}}) {
    TheConsoleState().onlyDeleted = c.onlyDeleted;
    // Cleared first, so each case starts from an empty tree.
    tree_->clear();
    page_->BuildFolderTree(root, nullptr);
    QCOMPARE(tree_->topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree_->topLevelItem(0);
    QCOMPARE(top->text(0), QString("R"));
    QStringList children;
    for (int i = 0; i < top->childCount(); ++i)
      children << top->child(i)->text(0);
    QCOMPARE(children, c.rootChildren);
    // The root stays unticked in both cases: nothing below it is ticked yet.
    QCOMPARE(StateIconOfItem(top), kStateUnticked);
    // In all-entries mode T2 comes third under the root and, holding nothing deleted, cannot be
    // ticked.
    if (!c.onlyDeleted)
      QCOMPARE(StateIconOfItem(top->child(2)), kStateNotTickable);
  }
  // Emptied before the hand-made tree leaves scope, so the page keeps no item built from it.
  tree_->clear();
}

// ---- Folder list ------------------------------------------------------------

void ResultPageTest::FolderListRows_data() {
  // Each row names a fixture image, the switch state and the folder to open, as a path from the
  // root.
  QTest::addColumn<QString>("image");
  QTest::addColumn<bool>("onlyDeleted");
  QTest::addColumn<QString>("folder");
  QTest::newRow("ntfs deleted Documents") << "ntfs" << true << "Documents";
  QTest::newRow("ntfs all Documents/Reports/2023")
      << "ntfs" << false << "Documents/Reports/2023";
  // A folder under the volume's '$' folder, listed here with the deleted-only switch on.
  QTest::newRow("ntfs orphans") << "ntfs" << true << "$Unknow Folder/Dir64";
  QTest::newRow("fat16 deleted Pictures") << "fat16" << true << "Pictures";
  QTest::newRow("fat16 all Pictures") << "fat16" << false << "Pictures";
  // On FAT the full scan also lists folders that were themselves deleted.
  QTest::newRow("fat16 deleted Old Stuff") << "fat16" << true << "Old Stuff";
}

void ResultPageTest::FolderListRows() {
  QFETCH(QString, image);
  QFETCH(bool, onlyDeleted);
  QFETCH(QString, folder);
  const QByteArray imageName = image.toLatin1();
  const bool ntfs = image.startsWith("ntfs");
  OpenResults(imageName.constData());
  // Rows with the switch off show live items too.
  if (!onlyDeleted) ShowAllEntries();
  OpenFolder(folder);

  const std::vector<ManifestItem> items = FoundItems(imageName.constData());
  const std::set<QString> holding = FoldersHoldingDeleted(items);
  struct Row {
    QString size;
    QString state;
    QString modified;
    bool red;
    bool isDirectory;
    bool deleted;
  };
  // The rows the list should hold, keyed by item name and built from every manifest item whose
  // parent is the opened folder.
  std::map<QString, Row> expected;
  for (const ManifestItem& item : items) {
    if (QString::fromStdString(ParentOf(item.path)) != folder) continue;
    const QString path = QString::fromStdString(item.path);
    // In deleted-only mode a folder is kept only if it holds a deleted file, and a file only if it
    // is deleted itself.
    if (onlyDeleted &&
        (item.isDirectory ? holding.count(path) == 0 : !item.deleted)) {
      continue;
    }
    // A folder shows Caption("LabNa") in both its size and state columns. A file shows its
    // formatted size and the "very good" grade, unless the manifest notes it as overwritten; then
    // its state is left empty and not checked.
    expected[QString::fromStdString(LastPart(item.path))] =
        Row{item.isDirectory ? Caption("LabNa") : FormatSize(item.size, false),
            item.isDirectory              ? Caption("LabNa")
            : item.HasNote("overwritten") ? QString()  // its grade cannot tell
                                          : Caption("LabVerygood"),
            ListedTime(item.mtime, ntfs),
            !item.isDirectory && item.deleted,
            item.isDirectory,
            item.deleted};
  }
  // The model, the state's row counter and the engine-side folder list must all agree on the row
  // count.
  QCOMPARE(model_->rowCount(), static_cast<int>(expected.size()));
  QCOMPARE(TheConsoleState().folderRowCount, model_->rowCount());
  QCOMPARE(GetListCount(TheConsoleState().folderList), model_->rowCount());
  bool filesBegun = false;
  for (int row = 0; row < model_->rowCount(); ++row) {
    const QString name = model_->index(row, 0).data().toString();
    const auto found = expected.find(name);
    QVERIFY2(found != expected.end(), qPrintable("unexpected row " + name));
    const Row& want = found->second;
    // Columns as checked here: 1 size, 2 name colour, 3 modified time, 4 state.
    QCOMPARE(model_->index(row, 1).data().toString(), want.size);
    QCOMPARE(model_->index(row, 3).data().toString(), want.modified);
    if (!want.state.isEmpty()) {
      QCOMPARE(model_->index(row, 4).data().toString(), want.state);
    }
    const QColor colour =
        model_->index(row, 2).data(Qt::ForegroundRole).value<QColor>();
    // Red is (238, 0, 0) for deleted files; every other row uses the grey (51, 51, 51).
    QCOMPARE(colour, want.red ? QColor(238, 0, 0) : QColor(51, 51, 51));
    // Folders come first, in child order, then the files.
    if (!want.isDirectory) filesBegun = true;
    QVERIFY2(!(filesBegun && want.isDirectory), qPrintable(name));
    // Picture and state icon follow the item.
    QCOMPARE(model_->IntegerField(row, kFieldIcon),
             static_cast<int64_t>(IconIndex(want.isDirectory, want.deleted)));
    const int state = model_->index(row, 0).data(kStateIconRole).toInt();
    // A folder row is tickable when its full path is among the folders holding deleted files; a
    // file row when it is a deleted file. Nothing is ticked yet, so tickable rows read unticked.
    const bool tickable =
        want.isDirectory ? holding.count(folder + "/" + name) == 1 : want.red;
    QCOMPARE(state, tickable ? kStateUnticked : kStateNotTickable);
  }
}

// ---- Ticking ----------------------------------------------------------------

void ResultPageTest::TickingAFolderInTheTree_data() {
  // Both fixtures have a Documents/Reports folder to tick.
  QTest::addColumn<QString>("image");
  QTest::addColumn<QString>("folder");
  QTest::newRow("ntfs") << "ntfs"
                        << "Documents/Reports";
  QTest::newRow("fat16") << "fat16"
                         << "Documents/Reports";
}

void ResultPageTest::TickingAFolderInTheTree() {
  QFETCH(QString, image);
  QFETCH(QString, folder);
  OpenResults(image.toLatin1().constData());
  QTreeWidgetItem* item = FindFolder(tree_, folder);
  QVERIFY(item != nullptr);
  QTreeWidgetItem* root = tree_->topLevelItem(0);

  // The click must tick both the tree item's icon and the engine node behind it.
  ClickTreeStateIcon(item);
  QCOMPARE(StateIconOfItem(item), kStateTicked);
  QCOMPARE(static_cast<int>(NodeOf(item)->tick), kStateTicked);
  // Its ancestors hold other deleted files: partly ticked.
  for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
    QCOMPARE(StateIconOfItem(up), kStatePartly);
  }
  // The click ticks; it does not open the folder.
  QCOMPARE(tree_->selectedItems().value(0), root);

  // Opening the ticked folder in deleted-only mode lists only tickable rows, and each of them must
  // read ticked. The header box must then read ticked and stay usable.
  OpenFolder(folder);
  QVERIFY(model_->rowCount() > 0);
  for (const int state : RowStates()) QCOMPARE(state, kStateTicked);
  QCOMPARE(header_->State(), static_cast<int>(HeaderCheckBox::kTicked));
  QVERIFY(header_->IsCheckEnabled());

  // Unticking the displayed folder refills the list with the new ticks.
  ClickTreeStateIcon(item);
  QCOMPARE(StateIconOfItem(item), kStateUnticked);
  for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
    // No other ticks exist anywhere, so unticking the only ticked folder returns every ancestor to
    // unticked.
    QCOMPARE(StateIconOfItem(up), kStateUnticked);
  }
  for (const int state : RowStates()) QCOMPARE(state, kStateUnticked);
}

// A header click ticks every row; another click from partly ticked clears them all. Each change
// carries through to the tree icons above.
void ResultPageTest::HeaderCheckBoxTicksAllPartlyNone() {
  OpenResults("ntfs");
  OpenFolder("Documents");
  QTreeWidgetItem* documents = FindFolder(tree_, "Documents");
  QCOMPARE(header_->State(), static_cast<int>(HeaderCheckBox::kUnticked));

  ClickHeaderCheckBox();  // all
  QCOMPARE(header_->State(), static_cast<int>(HeaderCheckBox::kTicked));
  for (const int state : RowStates()) QCOMPARE(state, kStateTicked);
  QCOMPARE(StateIconOfItem(documents), kStateTicked);
  // The root reads partly ticked, since only the Documents branch is ticked.
  QCOMPARE(StateIconOfItem(tree_->topLevelItem(0)), kStatePartly);

  const int draft = RowNamed("draft.txt");
  QVERIFY(draft >= 0);
  // Clicking a ticked row's icon unticks just that row. The header then reads partly ticked, and
  // so does Documents in the tree.
  ClickListStateIcon(draft);  // partly
  QCOMPARE(model_->index(draft, 0).data(kStateIconRole).toInt(),
           kStateUnticked);
  QCOMPARE(static_cast<int>(model_->NodeAt(draft)->tick), kStateUnticked);
  QCOMPARE(header_->State(), static_cast<int>(HeaderCheckBox::kPartlyTicked));
  QCOMPARE(StateIconOfItem(documents), kStatePartly);

  // From partly ticked, the header click goes to none, not to all.
  ClickHeaderCheckBox();  // none
  QCOMPARE(header_->State(), static_cast<int>(HeaderCheckBox::kUnticked));
  for (const int state : RowStates()) QCOMPARE(state, kStateUnticked);
  QCOMPARE(StateIconOfItem(documents), kStateUnticked);
}

void ResultPageTest::ContextMenuChecksWhatCanBeTicked_data() {
  // inTree says whether target is a folder path in the tree or a row name in the Documents list.
  QTest::addColumn<bool>("inTree");
  QTest::addColumn<QString>("target");  // a folder path or a row name
  QTest::addColumn<bool>("tickable");
  QTest::newRow("list: deleted file") << false << "draft.txt" << true;
  QTest::newRow("list: folder holding deleted") << false << "Reports" << true;
  QTest::newRow("list: live file") << false << "tiny.txt" << false;
  QTest::newRow("tree: folder holding deleted") << true << "Documents" << true;
  QTest::newRow("tree: live folder holding deleted")
      << true << "Pictures/Holiday 2022" << true;
  QTest::newRow("tree: folder without deleted")
      << true << "Data/Compressed" << false;
}

void ResultPageTest::ContextMenuChecksWhatCanBeTicked() {
  QFETCH(bool, inTree);
  QFETCH(QString, target);
  QFETCH(bool, tickable);
  OpenResults("ntfs");
  // All entries are shown, so the live file tiny.txt and the folder Data/Compressed are present to
  // be right-clicked.
  ShowAllEntries();
  OpenFolder("Documents");
  auto* menu = page_->findChild<QMenu*>("LwVclPopupMenu1");
  auto* check = menu->findChild<QAction*>("MCheck");
  auto* uncheck = menu->findChild<QAction*>("MUncheck");
  auto* restore = menu->findChild<QAction*>("MRestore");
  QVERIFY(menu && check && uncheck && restore);

  ResultNode* node = nullptr;
  QTreeWidgetItem* item = nullptr;
  if (inTree) {
    item = FindFolder(tree_, target);
    QVERIFY(item != nullptr);
    MakeVisible(item);
    node = NodeOf(item);
    // A right click at the item's centre, clear of its state icon.
    QTest::mouseClick(tree_->viewport(), Qt::RightButton, {},
                      tree_->visualItemRect(item).center());
  } else {
    const int row = RowNamed(target);
    QVERIFY(row >= 0);
    node = model_->NodeAt(row);
    // Clicks the size cell, so the click cannot land on the row's state icon.
    QTest::mouseClick(list_->viewport(), Qt::RightButton, {},
                      RowCell(row, 1).center());
  }
  // QTRY_VERIFY keeps the event loop running until the menu shows or the timeout runs out.
  QTRY_VERIFY(menu->isVisible());
  const ConsoleState& state = TheConsoleState();
  // The state records which view the menu came from, with different values for the tree and the
  // list, and the node under the click.
  QCOMPARE(state.menuSource, inTree ? 3 : 1);
  QCOMPARE(state.menuNode, node);
  // Recovery is offered for any item, whether it can be ticked or not; check and uncheck only for
  // tickable ones.
  QVERIFY(restore->isEnabled());
  QCOMPARE(check->isEnabled(), tickable);
  QCOMPARE(uncheck->isEnabled(), tickable);
  // A right click on the tree leaves the displayed folder selected.
  QCOMPARE(tree_->selectedItems().value(0), FindFolder(tree_, "Documents"));
  // An untickable target only has its menu checked, so the test closes the menu and ends here.
  if (!tickable) {
    menu->hide();
    return;
  }
  check->trigger();
  menu->hide();
  QCOMPARE(static_cast<int>(node->tick), kStateTicked);
  if (inTree) {
    QCOMPARE(StateIconOfItem(item), kStateTicked);
  } else {
    const int row = RowNamed(target);
    QCOMPARE(model_->index(row, 0).data(kStateIconRole).toInt(), kStateTicked);
    // Ticking one row in the list makes the header read partly ticked and turns Documents partly
    // ticked in the tree.
    QCOMPARE(header_->State(), static_cast<int>(HeaderCheckBox::kPartlyTicked));
    QCOMPARE(StateIconOfItem(FindFolder(tree_, "Documents")), kStatePartly);
  }
  // The displayed folder's rows show the engine's ticks.
  for (int row = 0; row < model_->rowCount(); ++row) {
    const ResultNode* rowNode = model_->NodeAt(row);
    const int shown = model_->index(row, 0).data(kStateIconRole).toInt();
    // Every tickable row (a folder holding deleted files, or a deleted file) must show its node's
    // tick; every other row must show not tickable.
    QCOMPARE(shown, (rowNode->isDirectory ? rowNode->holdsDeleted
                                          : rowNode->isDeleted) != 0
                        ? static_cast<int>(rowNode->tick)
                        : kStateNotTickable);
  }
  // Uncheck on the same menu node returns its tick to unticked.
  uncheck->trigger();
  QCOMPARE(static_cast<int>(node->tick), kStateUnticked);
}

void ResultPageTest::RecoverThisOneNamesTheMenuItem() {
  OpenResults("fat16");
  OpenFolder("Pictures");
  // Counts the page's recover-one requests made from the menu.
  QSignalSpy recoverOne(page_, &ResultPage::recoverOneRequested);
  const int row = RowNamed("Deleted photo.jpg");
  QVERIFY(row >= 0);
  auto* menu = page_->findChild<QMenu*>("LwVclPopupMenu1");
  QTest::mouseClick(list_->viewport(), Qt::RightButton, {},
                    RowCell(row, 1).center());
  QTRY_VERIFY(menu->isVisible());
  // The recovery asks for a target folder first: cancelled here.
  bool folderDialogShown = false;
  // The handler is set before the action fires, so the modal folder dialog is rejected as soon as
  // it shows and the test can continue.
  undel::testing::WhenModalDialogShows([&](QWidget* dialog) {
    folderDialogShown = true;
    static_cast<QDialog*>(dialog)->reject();
  });
  menu->findChild<QAction*>("MRestore")->trigger();
  menu->hide();
  QVERIFY(folderDialogShown);
  // Even with the folder dialog cancelled, exactly one recover-one request has been sent.
  QCOMPARE(recoverOne.count(), 1);
  QCOMPARE(TheConsoleState().menuSource, 1);
  QCOMPARE(TheConsoleState().menuNode, model_->NodeAt(row));
  // The menu state keeps the row the menu was opened on, besides its node and source.
  QCOMPARE(TheConsoleState().menuRow, row);

  // Preview of the same menu shows the file read in place.
  QTest::mouseClick(list_->viewport(), Qt::RightButton, {},
                    RowCell(row, 1).center());
  QTRY_VERIFY(menu->isVisible());
  QAction* preview = menu->findChild<QAction*>("MPreview");
  QVERIFY(preview->isEnabled());
  QString previewed;
  // The preview dialog is identified by its title, which must end with the file's name.
  undel::testing::WhenModalDialogShows([&previewed](QWidget* dialog) {
    previewed = dialog->windowTitle();
    static_cast<QDialog*>(dialog)->reject();
  });
  preview->trigger();
  menu->hide();
  QVERIFY(previewed.endsWith("Deleted photo.jpg"));
}

// ---- Sorting and navigation -------------------------------------------------

void ResultPageTest::SortBySizeTwiceThenAfterRefill() {
  // All entries are shown, so Documents holds folders, deleted files and live files of varied
  // sizes to sort.
  OpenResults("ntfs");
  ShowAllEntries();
  OpenFolder("Documents");
  constexpr int kSizeColumn = 1;

  // Folders before files, deleted before live items, then the size.
  const auto expectOrder = [this](bool ascending) {
    for (int row = 1; row < model_->rowCount(); ++row) {
      const auto key = [this](int r) {
        return std::tuple(model_->IntegerField(r, kFieldKind),
                          -model_->IntegerField(r, kFieldDeleted));
      };
      QVERIFY(key(row - 1) <= key(row));
      if (key(row - 1) != key(row)) continue;
      const int64_t before = model_->IntegerField(row - 1, kFieldSize);
      const int64_t after = model_->IntegerField(row, kFieldSize);
      QVERIFY2(ascending ? before <= after : before >= after,
               qPrintable(QString("row %1").arg(row)));
    }
  };
  // More than three rows, and a folder in row 0, so the check covers more than one group.
  QVERIFY(model_->rowCount() > 3);
  QCOMPARE(model_->IntegerField(0, kFieldKind), kRowFolder);

  struct Step {
    bool refillFirst;
    Qt::SortOrder order;
  };
  // Repeated clicks on the size column toggle ascending and descending. After a refill the sort
  // indicator is cleared to -1, and the next click starts ascending again.
  for (const Step& step :
       {Step{false, Qt::AscendingOrder}, Step{false, Qt::DescendingOrder},
        Step{false, Qt::AscendingOrder}, Step{true, Qt::AscendingOrder}}) {
    if (step.refillFirst) {
      page_->RefreshTexts();  // refills the list
      QCOMPARE(header_->sortIndicatorSection(), -1);
    }
    ClickColumn(kSizeColumn);
    QCOMPARE(header_->sortIndicatorSection(), kSizeColumn);
    QCOMPARE(header_->sortIndicatorOrder(), step.order);
    expectOrder(step.order == Qt::AscendingOrder);
    // Stops after the first failed order check instead of repeating the same failure for each
    // later step.
    if (QTest::currentTestFailed()) return;
    // The displayed texts follow the sorted rows.
    for (int row = 0; row < model_->rowCount(); ++row) {
      // Display text and name field must match row by row, so sorting moved the whole row and not
      // just the values.
      QCOMPARE(model_->index(row, 0).data().toString(),
               model_->TextField(row, kFieldName));
    }
  }
}

void ResultPageTest::DoubleClickOpensFoldersOnly_data() {
  QTest::addColumn<QString>("image");
  QTest::addColumn<QString>("fileRow");
  // Each image has a file row in Documents to double-click; the FAT one has a non-Latin name.
  QTest::newRow("ntfs") << "ntfs"
                        << "draft.txt";
  QTest::newRow("fat16") << "fat16"
                         << "Удалённый файл.txt";
}

void ResultPageTest::DoubleClickOpensFoldersOnly() {
  QFETCH(QString, image);
  QFETCH(QString, fileRow);
  OpenResults(image.toLatin1().constData());
  OpenFolder("Documents");
  QTreeWidgetItem* documents = FindFolder(tree_, "Documents");
  // Documents is collapsed so the test can check that opening Reports from the list expands it
  // again.
  documents->setExpanded(false);
  const int rows = model_->rowCount();

  const int file = RowNamed(fileRow);
  QVERIFY(file >= 0);
  // A file row opens its preview, and the list stays.
  QString previewed;
  undel::testing::WhenModalDialogShows([&previewed](QWidget* dialog) {
    previewed = dialog->objectName();
    static_cast<QDialog*>(dialog)->reject();
  });
  // Double-clicking a file row opens a preview named PreviewDialog. The selection, the displayed
  // node and the row count all stay as they were.
  QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {},
                     RowCell(file, 1).center());
  QCOMPARE(previewed, QString("PreviewDialog"));
  QCOMPARE(tree_->selectedItems().value(0), documents);
  QCOMPARE(TheConsoleState().displayedNode, documents);
  QCOMPARE(model_->rowCount(), rows);

  const int reports = RowNamed("Reports");
  QVERIFY(reports >= 0);
  // Double-clicking a folder row opens that folder in the tree, as a click on its tree item would.
  QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {},
                     RowCell(reports, 1).center());
  QTreeWidgetItem* opened = FindFolder(tree_, "Documents/Reports");
  QCOMPARE(tree_->selectedItems().value(0), opened);
  QCOMPARE(TheConsoleState().displayedNode, opened);
  QVERIFY(documents->isExpanded());
  QVERIFY(model_->rowCount() > 0);
  // Every row of the new list must be a direct child of the opened folder's node.
  for (int row = 0; row < model_->rowCount(); ++row) {
    ResultNode* parent = model_->NodeAt(row)->parent;
    QCOMPARE(parent, NodeOf(opened));
  }
}

// Space ticks what has the focus as a click on its box does; Enter steps
// into a folder row; arrows in the tree bring the list along.
void ResultPageTest::KeyboardTicksAndOpens() {
  OpenResults("ntfs");
  QTreeWidgetItem* documents = FindFolder(tree_, "Documents");
  QVERIFY(documents != nullptr);
  MakeVisible(documents);
  tree_->setFocus();
  tree_->setCurrentItem(tree_->topLevelItem(0));
  // Moving down with the keyboard changes the current item, and the displayed node follows it
  // without a click.
  QTest::keyClick(tree_, Qt::Key_Down);
  QCOMPARE(tree_->currentItem(), tree_->itemBelow(tree_->topLevelItem(0)));
  QCOMPARE(TheConsoleState().displayedNode, tree_->currentItem());
  tree_->setCurrentItem(documents);
  // Space on the current tree item ticks it, like a click on its icon, and the root turns partly
  // ticked. A second Space unticks it.
  QTest::keyClick(tree_, Qt::Key_Space);
  QCOMPARE(StateIconOfItem(documents), kStateTicked);
  QCOMPARE(StateIconOfItem(tree_->topLevelItem(0)), kStatePartly);
  QTest::keyClick(tree_, Qt::Key_Space);
  QCOMPARE(StateIconOfItem(documents), kStateUnticked);

  OpenFolder("Documents");
  const int draft = RowNamed("draft.txt");
  QVERIFY(draft >= 0);
  list_->setFocus();
  list_->setCurrentIndex(model_->index(draft, 0));
  // Space on the current list row ticks the file. The header and the tree's Documents item both
  // turn partly ticked.
  QTest::keyClick(list_, Qt::Key_Space);
  QCOMPARE(static_cast<int>(model_->NodeAt(draft)->tick), kStateTicked);
  QCOMPARE(header_->State(), static_cast<int>(HeaderCheckBox::kPartlyTicked));
  QCOMPARE(StateIconOfItem(documents), kStatePartly);

  const int reports = RowNamed("Reports");
  QVERIFY(reports >= 0);
  list_->setCurrentIndex(model_->index(reports, 0));
  // Return on a folder row opens it, as a double click does.
  QTest::keyClick(list_, Qt::Key_Return);
  QTreeWidgetItem* opened = FindFolder(tree_, "Documents/Reports");
  QCOMPARE(tree_->selectedItems().value(0), opened);
  QCOMPARE(TheConsoleState().displayedNode, opened);
}

// ---- Switch, tip and Back ---------------------------------------------------

void ResultPageTest::TipShowsOncePerSwitchUntilTurnedOff() {
  OpenResults("fat16");
  // The first-run flag is set so the tip can show. It is found cleared at the end once the tip is
  // turned off, then restored for later tests.
  WriteFirstRun(true);
  TipAnswerer tip;
  // Folder count in deleted-only mode, the baseline each switch back is checked against.
  const size_t deletedOnly = TreePaths(tree_).size();

  struct Step {
    bool tickDoNotShow;  // how the tip is answered when it shows
    bool expectChecked;  // the switch after the click
    int expectShown;     // tips shown so far
  };
  // Each click flips the switch. The tip shows only on switching to all entries, and stops once it
  // has been answered with the box ticked.
  const Step steps[] = {
      {false, false, 1},  // all entries: the tip
      {false, true, 1},   // deleted only again: no tip
      {true, false, 2},   // all entries: the tip, now turned off
      {false, true, 2},  {false, false, 2},  // all entries: no more tip
  };
  for (const Step& step : steps) {
    tip.TickDoNotShow(step.tickDoNotShow);
    QTest::mouseClick(onlyDeleted_, Qt::LeftButton);
    QCOMPARE(onlyDeleted_->isChecked(), step.expectChecked);
    QCOMPARE(TheConsoleState().onlyDeleted, step.expectChecked);
    QCOMPARE(tip.Shown(), step.expectShown);
    // The tree was built again for the switch, its root displayed.
    QCOMPARE(TheConsoleState().displayedNode, tree_->topLevelItem(0));
    if (step.expectChecked) {
      QCOMPARE(TreePaths(tree_).size(), deletedOnly);
    } else {
      QVERIFY(TreePaths(tree_).size() > deletedOnly);
    }
  }
  QVERIFY(!ReadFirstRun());
  WriteFirstRun(true);
}

void ResultPageTest::BackAsksFirst_data() {
  QTest::addColumn<int>("answer");
  // One run answers the Back question with No, the other with Yes.
  QTest::newRow("No keeps everything") << static_cast<int>(kIdNo);
  QTest::newRow("Yes clears") << static_cast<int>(kIdYes);
}

void ResultPageTest::BackAsksFirst() {
  QFETCH(int, answer);
  OpenResults("fat16");
  OpenFolder("Pictures");
  const int rows = model_->rowCount();
  const size_t folders = TreePaths(tree_).size();
  QSignalSpy back(page_, &ResultPage::backConfirmed);
  QSignalSpy searchReset(page_, &ResultPage::searchListReset);

  // Answers each message box with the given id in turn and records the texts it showed.
  MessageBoxAnswerer answerer({answer});
  QTest::mouseClick(Named("btnBack"), Qt::LeftButton);
  // Back asks exactly one question, worded by the LabBack1 caption.
  QCOMPARE(answerer.Texts(), QStringList{Caption("LabBack1")});
  const ConsoleState& state = TheConsoleState();
  if (answer == kIdNo) {
    // No keeps the tree, the list and the displayed folder unchanged, and sends no signal.
    QCOMPARE(back.count(), 0);
    QCOMPARE(model_->rowCount(), rows);
    QCOMPARE(TreePaths(tree_).size(), folders);
    QVERIFY(state.displayedNode != nullptr);
    return;
  }
  // Yes sends backConfirmed and searchListReset once each, and clears the tree, both lists and the
  // displayed node.
  QCOMPARE(back.count(), 1);
  QCOMPARE(searchReset.count(), 1);
  QCOMPARE(tree_->topLevelItemCount(), 0);
  QCOMPARE(model_->rowCount(), 0);
  QCOMPARE(state.folderRowCount, 0);
  QCOMPARE(state.searchRowCount, 0);
  QCOMPARE(GetListCount(state.folderList), 0);
  QCOMPARE(GetListCount(state.searchList), 0);
  QVERIFY(state.displayedNode == nullptr);
}

void ResultPageTest::EmptyResultTreeShowsNothing() {
  // A volume of zeros: the scan ends with an empty result tree.
  undel::testing::TempDir folder;
  const std::filesystem::path image = folder.path() / "zeros.img";
  // One MiB of zero bytes as the volume image.
  undel::testing::WriteFile(image, std::vector<uint8_t>(1 << 20, 0));
  ScanThroughEngine(QString::fromStdString(image.string()), true);
  ResultNode* first = nullptr;
  // The engine's first-node query returns 0 on this scan, which is the empty result tree the test
  // expects.
  QCOMPARE(static_cast<int>(GetTreeFirst(&first)), 0);
  TheConsoleState().scanNtfs = true;

  main_->Initscan();
  main_->ShowScanResults();
  // With no result tree, nothing is shown and Search and Recovery are disabled.
  QCOMPARE(tree_->topLevelItemCount(), 0);
  QCOMPARE(model_->rowCount(), 0);
  QVERIFY(TheConsoleState().displayedNode == nullptr);
  QVERIFY(!Named("btnSearch")->isEnabled());
  QVERIFY(!Named("btnRecovery")->isEnabled());
}

void ResultPageTest::LanguageChangeReachesThePage() {
  OpenResults("ntfs");
  OpenFolder("Documents");
  // Loads the German language file from the resources.
  QVERIFY(g_AidmateDLL_LoadLanguage(":/translations/de.lng"));
  // The change reaches the main window as an event.
  QTRY_COMPARE(model_->headerData(0, Qt::Horizontal).toString(),
               QString("Dateiname"));
  QCOMPARE(onlyDeleted_->text(), QString("Nur gelöschte Dateien anzeigen"));
  QCOMPARE(page_->findChild<QLabel*>("LwVclPanel4")->text(), QString("Ordner"));
  QCOMPARE(page_->findChild<QAction*>("MCheck")->text(), QString("Markieren"));
  // The rows were filled again with the new words.
  const int folder = RowNamed("Reports");
  const int file = RowNamed("draft.txt");
  QVERIFY(folder >= 0 && file >= 0);
  // The refill must give the folder's size column the German not-applicable text, and the file's
  // state column the German grade.
  QCOMPARE(model_->index(folder, 1).data().toString(), QString("k. A."));
  QCOMPARE(model_->index(file, 4).data().toString(), QString("Sehr gut"));
  QCOMPARE(TheConsoleState().displayedNode, FindFolder(tree_, "Documents"));
  // No column caption is cut, in German as in English.
  for (const char* language :
       {":/translations/de.lng", ":/translations/en.lng"}) {
    QVERIFY(g_AidmateDLL_LoadLanguage(language));
    // Lets the language-change event be handled before the widths are measured.
    QCoreApplication::processEvents();
    for (int column = 0; column < model_->columnCount(); ++column) {
      // Each column must be at least as wide as its header's size hint, so no caption is cut.
      QVERIFY2(
          list_->columnWidth(column) >=
              list_->header()->sectionSizeHint(column),
          qPrintable(model_->headerData(column, Qt::Horizontal).toString()));
    }
  }
  // A name cut by its column can be read whole in its tooltip.
  QCOMPARE(model_->index(file, 0).data(Qt::ToolTipRole).toString(),
           model_->index(file, 0).data().toString());
  QTreeWidgetItem* documents = FindFolder(tree_, "Documents");
  QCOMPARE(documents->toolTip(0), documents->text(0));
}

CONSOLE_TEST_MAIN(ResultPageTest)
#include "result_page_test.moc"
