// The five skins on the real console: a skin button dresses the main window
// and the four dialogs, the drive list's selection, the scan buttons'
// captions and the lists; the choice is remembered through the helper layer
// and applied at the next start; the active skin's button does nothing; a
// skin change leaves the result page's contents alone; the skin buttons'
// hints show at once; the web-address label.
#include <QDesktopServices>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include "console/controls/HeaderCheckBox.h"
#include "console/controls/StateIconDelegate.h"
#include "console/dialogs/FilterDialog.h"
#include "console/dialogs/RecoveryProgressDialog.h"
#include "console/dialogs/ScanProgressDialog.h"
#include "console/dialogs/TipDialog.h"
#include "console/lists/DriveList.h"
#include "console/pages/DrivePage.h"
#include "console/pages/ResultPage.h"
#include "console/skin/SkinTable.h"
#include "console/support/ConsoleState.h"
#include "console/support/HintDelay.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "tests/console/console_harness.h"

using undel::testing::FixturePath;
using undel::testing::ScanThroughEngine;
using undel::testing::ShowFreshConsole;

namespace {

// Where the helper layer remembers the skin code.
QVariant RememberedSkin() {
  return QSettings(QStringLiteral("Corvane"), QStringLiteral("Undelex"))
      .value(QStringLiteral("Skin"));
}
void SetRememberedSkin(const QVariant& value) {
  QSettings settings(QStringLiteral("Corvane"), QStringLiteral("Undelex"));
  if (value.isValid()) {
    settings.setValue(QStringLiteral("Skin"), value);
  } else {
    settings.remove(QStringLiteral("Skin"));
  }
  settings.sync();
}

QColor PixelOf(QWidget* widget, QPoint at) {
  return widget->grab().toImage().pixelColor(at);
}

QColor BackgroundOf(QWidget* widget) {
  widget->ensurePolished();
  return widget->palette().color(widget->backgroundRole());
}

// Receives the URLs the console hands to the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void Open(const QUrl& url) { opened.append(url); }
};

// What the result page shows: the tree's items with their ticks, the
// folder list's rows with their ticks, and the selected folder.
struct PageContents {
  QStringList tree;
  QStringList rows;
  QString selected;
  bool operator==(const PageContents&) const = default;
};

void CollectTree(QTreeWidgetItem* item, const QString& path, QStringList& out) {
  const QString here = path + QLatin1Char('/') + item->text(0);
  out << here + QLatin1Char('|') + item->data(0, kStateIconRole).toString();
  for (int child = 0; child < item->childCount(); ++child) {
    CollectTree(item->child(child), here, out);
  }
}

PageContents ContentsOf(QTreeWidget* tree, QTreeView* list) {
  PageContents contents;
  for (int top = 0; top < tree->topLevelItemCount(); ++top) {
    CollectTree(tree->topLevelItem(top), QString(), contents.tree);
  }
  const QAbstractItemModel* model = list->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column) {
      cells << model->index(row, column).data().toString();
    }
    cells << model->index(row, 0).data(kStateIconRole).toString();
    contents.rows << cells.join(QLatin1Char('|'));
  }
  if (!tree->selectedItems().isEmpty()) {
    contents.selected = tree->selectedItems().front()->text(0);
  }
  return contents;
}

}  // namespace

class SkinsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    SetRememberedSkin(QVariant());
    windows_ = ShowFreshConsole();
    main_ = windows_.frmMain;
  }
  void cleanup() {
    DestroyConsole();
    main_ = nullptr;
  }

  void SkinButtonDressesEveryWindow_data() { SkinRows(); }
  void SkinButtonDressesEveryWindow();
  void ActiveSkinButtonChangesNothing();
  void ChosenSkinIsAppliedAtTheNextStart_data();
  void ChosenSkinIsAppliedAtTheNextStart();
  void RememberedValueOutsideTheCodesStartsBlue();
  void SkinChangeKeepsTheResultPage();
  void SkinButtonsShowTheirHintsAtOnce();
  void WebAddressLabel();

 private:
  static void SkinRows() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("skinState");
    QTest::newRow("Blue") << "btnSkinBlue" << 1;
    QTest::newRow("Green") << "btnSkinGreen" << 2;
    QTest::newRow("Black") << "btnSkinBlack" << 3;
    QTest::newRow("Yellow") << "btnSkinYellow" << 4;
    QTest::newRow("Red") << "btnSkinRed" << 5;
  }

  QPushButton* Button(const QString& name) const {
    return main_->findChild<QPushButton*>(name);
  }
  // Clicks `button`; a start in Blue makes the Blue button do nothing, so
  // another skin is chosen first.
  void Choose(const QString& button) {
    if (button == QLatin1String("btnSkinBlue") &&
        TheConsoleState().skinState == 1) {
      QTest::mouseClick(Button("btnSkinGreen"), Qt::LeftButton);
    }
    QTest::mouseClick(Button(button), Qt::LeftButton);
  }
  // The main window's background, in the caption row clear of the labels,
  // the frame band and the header picture.
  QColor MainBackground() const { return PixelOf(main_, QPoint(300, 25)); }
  // Checks every window and control for the skin of `skinState`.
  void VerifyDressed(int skinState);

  ConsoleWindows windows_;
  TfrmMain* main_ = nullptr;
};

void SkinsTest::VerifyDressed(int skinState) {
  const Skin& skin = SkinOfState(skinState);
  QCOMPARE(int(TheConsoleState().skinState), skinState);

  // Windows: the window colour behind each.
  QCOMPARE(BackgroundOf(main_), skin.window);
  QCOMPARE(MainBackground(), skin.window);
  QWidget* dialogs[] = {windows_.FrmScanProgress, windows_.FrmRecoveryProgress,
                        windows_.frmFindfile, windows_.frmExplain};
  for (QWidget* dialog : dialogs) {
    QVERIFY2(BackgroundOf(dialog) == skin.window,
             qPrintable(dialog->objectName()));
  }
  // The progress dialogs: the window colour outside, the accent colour as
  // the inner frame. The tip dialog's inner panel: the light colour.
  for (QWidget* dialog :
       {static_cast<QWidget*>(windows_.FrmScanProgress),
        static_cast<QWidget*>(windows_.FrmRecoveryProgress)}) {
    QCOMPARE(PixelOf(dialog, QPoint(1, 1)), skin.window);
    QCOMPARE(PixelOf(dialog, QPoint(5, 5)), skin.accent);
  }
  QWidget* tipPanel = windows_.frmExplain->findChild<QWidget*>("Panel1");
  QVERIFY(tipPanel != nullptr);
  QCOMPARE(PixelOf(tipPanel, QPoint(2, tipPanel->height() - 3)), skin.light);
  // The filter dialog: the light colour inside its painted frame, left of
  // its picture and below it.
  QWidget* filter = windows_.frmFindfile;
  QCOMPARE(PixelOf(filter, QPoint(10, filter->height() - 20)), skin.light);

  // The drive list's selected row in the skin's selection colour.
  DriveList* drives = main_->drivePage()->driveList();
  QVERIFY(!drives->selectedItems().isEmpty());
  const QRect row = drives->visualItemRect(drives->selectedItems().front());
  QCOMPARE(PixelOf(drives->viewport(), QPoint(row.left() + 3, row.top() + 3)),
           skin.window);

  // The scan buttons' captions and the refresh link in the accent colour.
  for (const char* name : {"btnQuickscan", "btnFullscan", "btnUnformat"}) {
    QPushButton* scan = Button(name);
    scan->ensurePolished();
    QCOMPARE(scan->palette().color(QPalette::ButtonText), skin.accent);
  }
  QLabel* refresh = main_->findChild<QLabel*>("LwvclUrllabel1");
  refresh->ensurePolished();
  QCOMPARE(refresh->palette().color(QPalette::WindowText), skin.accent);

  // The tree and the lists select in the skin's selection colour.
  for (const char* name : {"LwVclTreeView1", "LwVclListView1", "LwVclListView2",
                           "LwVclListDriver"}) {
    auto* view = main_->findChild<QAbstractItemView*>(name);
    QVERIFY2(view != nullptr, name);
    view->ensurePolished();
    QCOMPARE(view->palette().color(QPalette::Active, QPalette::Highlight),
             skin.window);
  }

  // The helper layer remembers the code for the next start.
  QCOMPARE(RememberedSkin().toInt(), skin.skinCode);
}

void SkinsTest::SkinButtonDressesEveryWindow() {
  QFETCH(QString, button);
  QFETCH(int, skinState);
  QVERIFY(main_->drivePage()->AddImageRow(FixturePath("fat12")));
  Choose(button);
  VerifyDressed(skinState);
}

void SkinsTest::ActiveSkinButtonChangesNothing() {
  QTest::mouseClick(Button("btnSkinRed"), Qt::LeftButton);
  QCOMPARE(int(TheConsoleState().skinState), 5);
  QCOMPARE(RememberedSkin().toInt(), 4);
  const QString sheet = main_->styleSheet();
  // A value the console would never write: any call of the helper layer's
  // skin memory would replace it.
  SetRememberedSkin(1);
  QTest::mouseClick(Button("btnSkinRed"), Qt::LeftButton);
  QCOMPARE(RememberedSkin().toInt(), 1);
  QCOMPARE(int(TheConsoleState().skinState), 5);
  QCOMPARE(main_->styleSheet(), sheet);
  QCOMPARE(MainBackground(), SkinOfState(5).window);
}

void SkinsTest::ChosenSkinIsAppliedAtTheNextStart_data() { SkinRows(); }

void SkinsTest::ChosenSkinIsAppliedAtTheNextStart() {
  QFETCH(QString, button);
  QFETCH(int, skinState);
  Choose(button);
  // The console goes and comes back; the settings stay.
  DestroyConsole();
  windows_ = ShowFreshConsole();
  main_ = windows_.frmMain;
  QVERIFY(main_->drivePage()->AddImageRow(FixturePath("fat12")));
  VerifyDressed(skinState);
}

void SkinsTest::RememberedValueOutsideTheCodesStartsBlue() {
  QTest::mouseClick(Button("btnSkinBlack"), Qt::LeftButton);
  SetRememberedSkin(7);
  DestroyConsole();
  windows_ = ShowFreshConsole();
  main_ = windows_.frmMain;
  QCOMPARE(int(TheConsoleState().skinState), 1);
  QCOMPARE(MainBackground(), SkinOfState(1).window);
  QCOMPARE(BackgroundOf(windows_.frmExplain), SkinOfState(1).window);
}

void SkinsTest::SkinChangeKeepsTheResultPage() {
  QVERIFY(ScanThroughEngine(FixturePath("ntfs"), true));
  TheConsoleState().scanNtfs = true;
  main_->Initscan();
  main_->ShowScanResults();
  ResultPage* page = main_->resultPage();
  QVERIFY(page->isVisible());
  auto* tree = page->findChild<QTreeWidget*>("LwVclTreeView1");
  auto* list = page->findChild<QTreeView*>("LwVclListView1");
  auto* header = page->findChild<HeaderCheckBox*>("LwVclListCheckbox1");
  QVERIFY(tree && list && header);
  QVERIFY(list->model()->rowCount() > 0);
  // Something ticked, so that the ticks are part of what must stay.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    header->CheckBoxRect().center());
  const PageContents before = ContentsOf(tree, list);
  QVERIFY(before.rows.join(QString()).contains(QLatin1Char('3')));

  for (const char* button : {"btnSkinGreen", "btnSkinBlack", "btnSkinYellow",
                             "btnSkinRed", "btnSkinBlue"}) {
    QTest::mouseClick(Button(button), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(page->isVisible());
    QCOMPARE(ContentsOf(tree, list), before);
  }
}

void SkinsTest::SkinButtonsShowTheirHintsAtOnce() {
  const QPoint away(300, 300);  // on the page, off every skin button
  for (const char* name : {"btnSkinGreen", "btnSkinRed", "btnSkinYellow",
                           "btnSkinBlue", "btnSkinBlack"}) {
    QPushButton* button = Button(name);
    QTest::mouseMove(button, button->rect().center());
    QTRY_COMPARE(HintDelay(), 0);
    // Qt asks the style of the widget under the pointer.
    QCOMPARE(button->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr,
                                        button),
             0);
    QTest::mouseMove(main_, away);
    QTRY_COMPARE(HintDelay(), 800);
  }
  const QString names[] = {"Green", "Red", "Yellow", "Blue", "Black"};
  for (const QString& colour : names) {
    QCOMPARE(Button("btnSkin" + colour)->toolTip(), colour);
  }
}

void SkinsTest::WebAddressLabel() {
  auto* label = main_->findChild<QLabel*>("lblWebsiteURL");
  QVERIFY(label != nullptr);
  QCOMPARE(label->text(), QStringLiteral("www.corvane.com"));
  QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
  QVERIFY(!label->font().underline());
  QTest::mouseMove(label, label->rect().center());
  QTRY_VERIFY(label->font().underline());
  QTest::mouseMove(main_, QPoint(300, 300));
  QTRY_VERIFY(!label->font().underline());

  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "Open");
  QTest::mouseClick(label, Qt::LeftButton);
  QDesktopServices::unsetUrlHandler("https");
  QCOMPARE(catcher.opened.size(), 1);
  QCOMPARE(catcher.opened.front(), QUrl(AidmateHomePage()));
}

CONSOLE_TEST_MAIN(SkinsTest)
#include "skins_test.moc"
