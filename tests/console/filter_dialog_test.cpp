// The filter dialog on scanned fixture images, opened with Find as the user
// does: a type group or typed masks fill the search page with exactly the
// deleted files the manifest says pass; the dialog reads the engine's
// settings back when it opens and recognises a group whatever the case and
// the blanks; the zero byte switch sets the engine's lower size limit;
// Cancel and Close change nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "console/controls/HeaderCheckBox.h"
#include "console/controls/StateIconDelegate.h"
#include "console/dialogs/FilterDialog.h"
#include "console/lists/RankwellListModel.h"
#include "console/lists/SearchListFill.h"
#include "console/pages/ResultPage.h"
#include "console/pages/SearchPage.h"
#include "console/support/ConsoleHelpers.h"
#include "console/support/ConsoleState.h"
#include "console/support/TextTable.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"
#include "tests/console/console_harness.h"
#include "tests/console/search_steps.h"
#include "tests/hand_tree.h"

using undel::testing::Describe;
using undel::testing::ExpectedSearchRows;
using undel::testing::FilterChoice;
using undel::testing::FilterShown;
using undel::testing::HandTree;
using undel::testing::IsNtfsImage;
using undel::testing::OpenScanResults;
using undel::testing::RunFilterDialog;
using undel::testing::SearchRow;
using undel::testing::ShowFreshConsole;
using undel::testing::ShownSearchRows;

namespace {

// Indices of entries in the dialog's type list; kTextMasks is the Text Files group as it is
// stored, pipe-separated and without blanks.
constexpr int kPictureFiles = 2;
constexpr int kTextFiles = 3;
const QString kTextMasks = "*.txt|*.csv|*.md|*.log";

// Whether `name` passes masks of the two simple forms the tests type:
// "*.ext" (the part after the last dot is ext) and "prefix*" (the part
// before the last dot begins with prefix), without regard to case, as the
// engine matches.
bool PassesSimpleMasks(const QString& name, const QStringList& extensions,
                       const QStringList& prefixes) {
  // Example: "Letter.BIN" splits at the dot into stem "Letter" and extension "BIN", which passes
  // "bin" or prefix "letter" regardless of case. "notes." has nothing after its dot, so it does
  // not split and only prefixes are tried on the whole name.
  const qsizetype dot = name.lastIndexOf('.');
  const bool splits = dot >= 0 && dot + 1 < name.size();
  const QString stem = splits ? name.left(dot) : name;
  const QString extension = splits ? name.mid(dot + 1) : QString();
  if (splits && extensions.contains(extension, Qt::CaseInsensitive)) {
    return true;
  }
  for (const QString& prefix : prefixes) {
    if (stem.startsWith(prefix, Qt::CaseInsensitive)) return true;
  }
  return false;
}

// The steps below expect -1 when empty files are shown and 0 when they are hidden.
int64_t EngineMinimum() {
  int64_t minimum = 0;
  GetMinFile(&minimum);
  return minimum;
}

}  // namespace

class FilterDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void OkFillsTheSearchList_data();
  void OkFillsTheSearchList();
  void ReopeningShowsTheGroup_data();
  void ReopeningShowsTheGroup();
  void ZeroByteSwitchSetsTheEngineMinimum();
  void CancelAndCloseChangeNothing_data();
  void CancelAndCloseChangeNothing();
  void GroupNamesFollowTheLanguage();
  void TodaysTypesAreInTheirGroups_data();
  void TodaysTypesAreInTheirGroups();

 private:
  // Find is the result page's button; FindAgain is the search page's own, used once the search
  // page covers the results.
  QWidget* Find() const {
    return main_->resultPage()->findChild<QWidget*>("btnSearch");
  }
  QWidget* FindAgain() const {
    return main_->searchPage()->findChild<QWidget*>("btnSearch1");
  }

  TfrmMain* main_ = nullptr;
  SearchPage* page_ = nullptr;
  RankwellListModel* model_ = nullptr;
  HeaderCheckBox* header_ = nullptr;
};

// The search page starts hidden; its list model and header are found by object name, so a renamed
// child fails here first.
void FilterDialogTest::init() {
  main_ = ShowFreshConsole().frmMain;
  page_ = main_->searchPage();
  QVERIFY(page_ != nullptr);
  QCOMPARE(page_->objectName(), QString("panMain1"));
  QVERIFY(!page_->isVisible());
  auto* list = page_->findChild<QTreeView*>("LwVclListView2");
  QVERIFY(list != nullptr);
  model_ = qobject_cast<RankwellListModel*>(list->model());
  header_ = page_->findChild<HeaderCheckBox*>("LwVclListCheckbox2");
  QVERIFY(model_ && header_);
}

void FilterDialogTest::cleanup() {
  DestroyConsole();
  page_ = nullptr;
}

// ---- OK ---------------------------------------------------------------------

void FilterDialogTest::OkFillsTheSearchList_data() {
  QTest::addColumn<QString>("image");
  QTest::addColumn<int>("entry");
  QTest::addColumn<QString>("typed");  // for Custom
  QTest::addColumn<QStringList>("extensions");
  QTest::addColumn<QStringList>("prefixes");
  // TypeGroupMasks gives masks such as "*.jpg|*.jpeg"; removing "*." and splitting on '|' leaves
  // the bare extensions PassesSimpleMasks wants.
  const QStringList pictures =
      TypeGroupMasks(kPictureFiles).remove("*.").split('|');
  QTest::newRow("ntfs: Picture Files")
      << "ntfs" << kPictureFiles << QString() << pictures << QStringList();
  QTest::newRow("sample: Picture Files, one in a deleted folder")
      << "sample" << kPictureFiles << QString() << pictures << QStringList();
  QTest::newRow("fat16: Picture Files")
      << "fat16" << kPictureFiles << QString() << pictures << QStringList();
  QTest::newRow("ntfs: Text Files, orphans and deleted folders too")
      << "ntfs" << kTextFiles << QString()
      << TypeGroupMasks(kTextFiles).remove("*.").split('|') << QStringList();
  QTest::newRow("ntfs: custom masks")
      << "ntfs" << kCustomEntry << "*.c|budget*" << QStringList{"c"}
      << QStringList{"budget"};
  // Blanks around the typed text are trimmed before it is stored, and matching ignores case, so
  // "Letter*" also passes names starting with "letter".
  QTest::newRow("fat16: custom masks, any case")
      << "fat16" << kCustomEntry << "  *.bin|Letter*  " << QStringList{"bin"}
      << QStringList{"Letter"};
  QTest::newRow("fat12: custom masks")
      << "fat12" << kCustomEntry << "*.jpg|old*" << QStringList{"jpg"}
      << QStringList{"old"};
}

void FilterDialogTest::OkFillsTheSearchList() {
  QFETCH(QString, image);
  QFETCH(int, entry);
  QFETCH(QString, typed);
  QFETCH(QStringList, extensions);
  QFETCH(QStringList, prefixes);
  const QByteArray imageName = image.toLatin1();
  // OpenScanResults scans the named fixture and opens its results; Find must then be enabled.
  QVERIFY(OpenScanResults(main_, imageName.constData()));
  QVERIFY(Find()->isEnabled());

  FilterChoice choice;
  choice.entry = entry;
  choice.typed = typed;
  const FilterShown shown = RunFilterDialog(Find(), choice);
  QVERIFY(shown.shown);
  // A fresh console: no masks, no limit.
  QCOMPARE(shown.entry, kCustomEntry);
  QCOMPARE(shown.nameField, QString());
  QVERIFY(shown.nameFieldEnabled);
  QVERIFY(!shown.hideEmpty);

  // What is stored is the trimmed typed text for Custom, or the group's own masks for a group
  // entry.
  const QString masks =
      entry == kCustomEntry ? typed.trimmed() : TypeGroupMasks(entry);
  const ConsoleState& state = TheConsoleState();
  QCOMPARE(state.maskText, masks);
  QCOMPARE(EngineMaskText(), masks);
  // With the zero-byte switch left off, the engine keeps no lower size limit.
  QCOMPARE(EngineMinimum(), int64_t{-1});

  // The expected rows come from the fixture's manifest, filtered by the same simple masks.
  const std::set<SearchRow> expected = ExpectedSearchRows(
      imageName.constData(), IsNtfsImage(imageName.constData()),
      [&](const QString& name) {
        return PassesSimpleMasks(name, extensions, prefixes);
      });
  QVERIFY(!expected.empty());
  const std::set<SearchRow> shownRows = ShownSearchRows(*model_);
  // On a mismatch both sets are printed in the failure message.
  QVERIFY2(shownRows == expected,
           qPrintable("shown: " + Describe(shownRows) +
                      "\nexpected: " + Describe(expected)));
  QCOMPARE(model_->rowCount(), static_cast<int>(expected.size()));
  QCOMPARE(state.searchRowCount, model_->rowCount());
  // The model, the console state and the engine's list must agree on the row count.
  QCOMPARE(GetListCount(state.searchList), model_->rowCount());

  // The page covers the result page; every row starts unticked with the
  // deleted file's picture, the header unticked, nothing sorted.
  QVERIFY(page_->isVisible());
  // Hit-testing the centre of panMain shows that the search page is the one on top.
  QWidget* atCentre =
      main_->panMain()->childAt(main_->panMain()->rect().center());
  QVERIFY(atCentre != nullptr && page_->isAncestorOf(atCentre));
  QCOMPARE(header_->State(), static_cast<int>(HeaderCheckBox::kUnticked));
  QCOMPARE(header_->sortIndicatorSection(), -1);
  for (int row = 0; row < model_->rowCount(); ++row) {
    QCOMPARE(model_->index(row, 0).data(kStateIconRole).toInt(),
             static_cast<int>(kUnticked));
    QCOMPARE(model_->IntegerField(row, kSearchFieldIcon), int64_t{0});
    const ResultNode* node = model_->NodeAt(row);
    QVERIFY(node != nullptr);
    QVERIFY(node->isDeleted != 0 && node->isDirectory == 0);
    // Column 3 shows the size field through FormatSize without the kilobyte minimum.
    QCOMPARE(model_->index(row, 3).data().toString(),
             FormatSize(static_cast<uint64_t>(
                            model_->IntegerField(row, kSearchFieldSize)),
                        false));
    QVERIFY(model_->TextField(row, kSearchFieldPath).endsWith('/'));
  }
}

// ---- Reading the settings back ----------------------------------------------

void FilterDialogTest::ReopeningShowsTheGroup_data() {
  QTest::addColumn<int>("entry");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("shownEntry");
  QTest::addColumn<QString>("shownMasks");
  QTest::newRow("Text Files chosen")
      << kTextFiles << QString() << kTextFiles << kTextMasks;
  QTest::newRow("the same masks typed in capitals with blanks")
      << kCustomEntry << "   *.TXT|*.CSV|*.MD|*.LOG  " << kTextFiles
      << kTextMasks;
  QTest::newRow("blanks around each mask")
      << kCustomEntry << "*.txt | *.csv|*.md |  *.log" << kTextFiles
      << kTextMasks;
  QTest::newRow("the same masks in another order stay custom")
      << kCustomEntry << "*.log|*.txt|*.csv|*.md" << kCustomEntry
      << "*.log|*.txt|*.csv|*.md";
  QTest::newRow("an empty mask keeps its place")
      << kCustomEntry << "*.pdf||*.txt" << kCustomEntry << "*.pdf||*.txt";
}

void FilterDialogTest::ReopeningShowsTheGroup() {
  QFETCH(int, entry);
  QFETCH(QString, typed);
  QFETCH(int, shownEntry);
  QFETCH(QString, shownMasks);
  QVERIFY(OpenScanResults(main_, "ntfs"));
  FilterChoice choice;
  choice.entry = entry;
  choice.typed = typed;
  // The first run sets the choice; the second presses Button2 to cancel and only reads what the
  // dialog shows.
  QVERIFY(RunFilterDialog(Find(), choice).shown);
  QVERIFY(page_->isVisible());

  // Again from the search page's own Find, and cancelled.
  FilterChoice look;
  look.button = "Button2";
  const FilterShown shown = RunFilterDialog(FindAgain(), look);
  QVERIFY(shown.shown);
  QCOMPARE(shown.entry, shownEntry);
  QCOMPARE(shown.nameField, shownMasks);
  // The name field is editable only while Custom is shown.
  QCOMPARE(shown.nameFieldEnabled, shownEntry == kCustomEntry);
  QCOMPARE(TheConsoleState().maskText, EngineMaskText());
}

// ---- "Do not display empty files (0 bytes)" ---------------------------------

void FilterDialogTest::ZeroByteSwitchSetsTheEngineMinimum() {
  QVERIFY(OpenScanResults(main_, "sample"));
  // Deleted files of 0, 1 and 2 bytes in a tree of their own.
  HandTree hand;
  // A tree of its own: a folder R with three files of 0, 1 and 2 bytes, filled independently of
  // the scanned image.
  ResultNode* root = hand.Node(u"R", true, false, nullptr);
  hand.Node(u"empty.txt", false, true, root, 0);
  hand.Node(u"one.txt", false, true, root, 1);
  hand.Node(u"two.txt", false, true, root, 2);
  // AddList makes a fresh engine list that FillSearchRows fills below.
  const uint32_t list = AddList();

  struct Step {
    int hideEmpty;
    int64_t engineMinimum;
    QStringList listed;
  };
  // Ticked, unticked, ticked again: the switch works both ways and each showing reads back the
  // previous step's setting.
  const Step steps[] = {
      {1, 0, {"one.txt", "two.txt"}},
      {0, -1, {"empty.txt", "one.txt", "two.txt"}},
      {1, 0, {"one.txt", "two.txt"}},
  };
  bool shownTicked = false;
  for (const Step& step : steps) {
    FilterChoice choice;
    choice.entry = kTextFiles;
    choice.hideEmpty = step.hideEmpty;
    const FilterShown shown =
        RunFilterDialog(page_->isVisible() ? FindAgain() : Find(), choice);
    QVERIFY(shown.shown);
    // The dialog showed what the engine held before.
    QCOMPARE(shown.hideEmpty, shownTicked);
    // shownTicked carries what the next showing must display.
    shownTicked = step.hideEmpty == 1;
    QCOMPARE(EngineMinimum(), step.engineMinimum);
    QCOMPARE(TheConsoleState().minFileSize, step.engineMinimum);

    SetNtfs(1);
    // The Text Files masks pass all three names, so only the size limit decides what is listed;
    // names are read back row by row with GetSortValue.
    const int rows = FillSearchRows(list, root, true);
    QStringList listed;
    char16_t name[kRankwellSortValueUnits] = {};
    for (int row = 0; row < rows; ++row) {
      GetSortValue(name, row, kSearchFieldName, list);
      listed << QString::fromUtf16(name);
    }
    QCOMPARE(listed, step.listed);
  }
}

// ---- Cancel and Close -------------------------------------------------------

void FilterDialogTest::CancelAndCloseChangeNothing_data() {
  QTest::addColumn<QString>("button");
  QTest::newRow("Cancel") << "Button2";
  QTest::newRow("Close") << "btnClose";
}

void FilterDialogTest::CancelAndCloseChangeNothing() {
  QFETCH(QString, button);
  QVERIFY(OpenScanResults(main_, "ntfs"));
  FilterChoice pictures;
  pictures.entry = kTextFiles;
  QVERIFY(RunFilterDialog(Find(), pictures).shown);
  const int rows = model_->rowCount();
  QVERIFY(rows > 1);
  // A tick of the search list's own.
  const int64_t ticked = kTicked;
  SetSortValue(&ticked, 0, kSearchFieldTick, TheConsoleState().searchList);
  const std::set<SearchRow> before = ShownSearchRows(*model_);

  const QByteArray buttonName = button.toLatin1();
  FilterChoice change;
  change.entry = kCustomEntry;
  change.typed = "*.zzz";
  change.hideEmpty = 1;
  change.button = buttonName.constData();
  // Masks, the zero-byte switch and the entry are all changed, then dropped by Cancel or Close.
  QVERIFY(RunFilterDialog(FindAgain(), change).shown);

  const ConsoleState& state = TheConsoleState();
  // Masks and minimum in both the state and the engine are as before the change.
  QCOMPARE(state.maskText, TypeGroupMasks(kTextFiles));
  QCOMPARE(EngineMaskText(), TypeGroupMasks(kTextFiles));
  QCOMPARE(EngineMinimum(), int64_t{-1});
  QCOMPARE(state.minFileSize, int64_t{-1});
  QVERIFY(page_->isVisible());
  QCOMPARE(model_->rowCount(), rows);
  QCOMPARE(ShownSearchRows(*model_), before);
  // The tick survives, so the list was not refilled.
  QCOMPARE(model_->IntegerField(0, kSearchFieldTick), int64_t{kTicked});

  // The next showing is as before the cancelled one.
  FilterChoice look;
  look.button = "Button2";
  const FilterShown shown = RunFilterDialog(FindAgain(), look);
  QCOMPARE(shown.entry, kTextFiles);
  QVERIFY(!shown.hideEmpty);
}

// ---- Texts ------------------------------------------------------------------

void FilterDialogTest::GroupNamesFollowTheLanguage() {
  QVERIFY(OpenScanResults(main_, "sample"));
  QStringList english;
  QStringList german;
  // readEntries returns a hook that copies every entry of the type list into `into` and cancels;
  // the lists outlive the hook because it runs inside the mouse click, while the dialog is in
  // exec.
  const auto readEntries = [](QStringList& into) {
    return [&into](QWidget* dialog) {
      auto* combo = dialog->findChild<QComboBox*>("LwVclComboBox1");
      for (int i = 0; i < combo->count(); ++i) into << combo->itemText(i);
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button2"),
                        Qt::LeftButton);
    };
  };
  undel::testing::WhenModalDialogShows(readEntries(english));
  QTest::mouseClick(Find(), Qt::LeftButton);
  // All groups plus the Custom entry.
  QCOMPARE(english.size(), kTypeGroupCount + 1);
  QCOMPARE(
      english.value(0),
      QString("Office Documents (*.doc;*.docx;*.docm;*.xls;*.xlsx;*.xlsm;*.ppt;"
              "*.pptx;*.odt;*.ods;*.odp;*.rtf;*.mdb;*.accdb;*.pst)"));
  QCOMPARE(
      english.value(kPictureFiles),
      QString(
          "Picture Files "
          "(*.jpg;*.jpeg;*.bmp;*.gif;*.png;*.heic;*.heif;*.webp;*.tif;*.tiff;"
          "*.svg;*.cr2;*.cr3;*.nef;*.arw;*.dng;*.orf;*.rw2)"));
  // The twelfth entry is Image Files.
  QCOMPARE(english.value(11),
           QString("Image Files (*.iso;*.img;*.nrg;*.vcd;*.vhd;*.vhdx;*.vmdk;"
                   "*.qcow2;*.dmg)"));
  QCOMPARE(english.value(kCustomEntry), QString("Custom"));

  QVERIFY(g_AidmateDLL_LoadLanguage(":/translations/de.lng"));
  QCoreApplication::processEvents();
  undel::testing::WhenModalDialogShows(readEntries(german));
  QTest::mouseClick(Find(), Qt::LeftButton);
  QCOMPARE(german.size(), kTypeGroupCount + 1);
  // Only the group name is translated; the masks in brackets stay the same.
  QCOMPARE(
      german.value(kPictureFiles),
      Caption("LabPicfile") +
          " (*.jpg;*.jpeg;*.bmp;*.gif;*.png;*.heic;*.heif;*.webp;*.tif;*.tiff;"
          "*.svg;*.cr2;*.cr3;*.nef;*.arw;*.dng;*.orf;*.rw2)");
  QVERIFY(german.value(kPictureFiles) != english.value(kPictureFiles));
  QCOMPARE(german.value(kCustomEntry), Caption("LabCustom"));
  // The language file reaches the dialog's controls by their names.
  QWidget* dialog = TheConsoleWindows().frmFindfile;
  QCOMPARE(dialog->findChild<QLabel*>("lblCaption")->text(),
           QString("Dateifilter"));
  QCOMPARE(dialog->findChild<QLabel*>("Label2")->text(), QString("Dateityp:"));
  QCOMPARE(dialog->findChild<QCheckBox*>("CheckBoxZero")->text(),
           QString("Leere Dateien (0 Byte) nicht anzeigen"));
  QCOMPARE(dialog->findChild<QPushButton*>("Button2")->text(),
           QString("Abbrechen"));
}

// The formats people bring today sit in the group a user looks them up in.
void FilterDialogTest::TodaysTypesAreInTheirGroups_data() {
  QTest::addColumn<QString>("mask");
  QTest::addColumn<int>("group");
  constexpr int kOffice = 0;
  constexpr int kAudio = 4;
  constexpr int kVideo = 5;
  constexpr int kCompressed = 7;
  const std::pair<const char*, int> cases[] = {
      {"*.docx", kOffice}, {"*.xlsx", kOffice},       {"*.pptx", kOffice},
      {"*.odt", kOffice},  {"*.mp4", kVideo},         {"*.mkv", kVideo},
      {"*.mov", kVideo},   {"*.heic", kPictureFiles}, {"*.webp", kPictureFiles},
      {"*.flac", kAudio},  {"*.7z", kCompressed},
  };
  for (const auto& [mask, group] : cases) {
    QTest::newRow(mask) << QString(mask) << group;
  }
}

void FilterDialogTest::TodaysTypesAreInTheirGroups() {
  QFETCH(QString, mask);
  QFETCH(int, group);
  // Split on '|', a mask must match an element exactly, so "*.docx" does not count as found inside
  // "*.docm".
  QVERIFY(TypeGroupMasks(group).split('|').contains(mask));
  // The same mask must be in no other group, so a user finds each type in just one place.
  for (int other = 0; other < kTypeGroupCount; ++other) {
    if (other != group)
      QVERIFY(!TypeGroupMasks(other).split('|').contains(mask));
  }
}

CONSOLE_TEST_MAIN(FilterDialogTest)
#include "filter_dialog_test.moc"
