// Steps shared by the filter dialog and search page tests: a scanned fixture
// on the result page, the filter dialog run through a Find button, what the
// search list shows, and the rows the manifest says it should show.
#ifndef UNDELEX_TESTS_CONSOLE_SEARCH_STEPS_H_
#define UNDELEX_TESTS_CONSOLE_SEARCH_STEPS_H_

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeView>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "console/lists/RankwellListModel.h"
#include "console/lists/SearchListFill.h"
#include "console/pages/SearchPage.h"
#include "console/support/ConsoleState.h"
#include "console/windows/MainWindow.h"
#include "interfaces/undelcore.h"
#include "tests/console/console_harness.h"
#include "tests/console/found_items.h"

namespace undel::testing {

// Whether fixture `image` holds NTFS (else FAT).
inline bool IsNtfsImage(const char* image) {
  return QByteArray(image).startsWith("ntfs") ||
         QByteArray(image) == QByteArray("sample");
}

// Scans `image` through the engine (NTFS quick, FAT full, which also finds
// what lies in deleted folders) and shows the result page as the scan
// dialog's end would. Returns false when the scan failed.
inline bool OpenScanResults(TfrmMain* main, const char* image) {
  const bool ntfs = IsNtfsImage(image);
  if (!ScanThroughEngine(FixturePath(image), ntfs, !ntfs)) return false;
  TheConsoleState().scanNtfs = ntfs;
  main->Initscan();
  main->ShowScanResults();
  return true;
}

// Chooses combo box entry `entry` of the filter dialog as the user does.
inline void ChooseTypeEntry(QWidget* dialog, int entry) {
  auto* combo = dialog->findChild<QComboBox*>("LwVclComboBox1");
  combo->setCurrentIndex(entry);
  emit combo->activated(entry);
}

// What a filter dialog run does: the combo entry to choose (-1: leave it),
// the text to type into the name field afterwards (empty: none), the zero
// byte switch (-1: leave it, 0 untick, 1 tick), and the button that ends it
// ("Button1" OK, "Button2" Cancel, "btnClose").
struct FilterChoice {
  int entry = -1;
  QString typed;
  int hideEmpty = -1;
  const char* button = "Button1";
};

// What the dialog showed when it opened.
struct FilterShown {
  bool shown = false;
  int entry = -1;
  QString nameField;
  bool nameFieldEnabled = false;
  bool hideEmpty = false;
};

// Presses `find` (btnSearch or btnSearch1), waits for the filter dialog,
// records what it shows, makes `choice` and ends it with its button.
inline FilterShown RunFilterDialog(QWidget* find, const FilterChoice& choice) {
  FilterShown seen;
  WhenModalDialogShows([&seen, &choice](QWidget* dialog) {
    if (dialog->objectName() != QLatin1String("frmFindfile")) return;
    auto* combo = dialog->findChild<QComboBox*>("LwVclComboBox1");
    auto* name = dialog->findChild<QLineEdit*>("EditFilter");
    auto* zero = dialog->findChild<QCheckBox*>("CheckBoxZero");
    seen.shown = true;
    seen.entry = combo->currentIndex();
    seen.nameField = name->text();
    seen.nameFieldEnabled = name->isEnabled();
    seen.hideEmpty = zero->isChecked();
    if (choice.entry >= 0) ChooseTypeEntry(dialog, choice.entry);
    if (!choice.typed.isNull()) {
      name->clear();
      QTest::keyClicks(name, choice.typed);
    }
    if (choice.hideEmpty >= 0 && zero->isChecked() != (choice.hideEmpty == 1)) {
      QTest::mouseClick(zero, Qt::LeftButton, {},
                        QPoint(4, zero->height() / 2));
    }
    QTest::mouseClick(dialog->findChild<QPushButton*>(choice.button),
                      Qt::LeftButton);
  });
  QTest::mouseClick(find, Qt::LeftButton);
  return seen;
}

// One row of the search list as the test compares it.
struct SearchRow {
  QString path;  // folder path below the root, "Documents/Reports/"
  QString name;
  int64_t size = 0;
  QString modified;  // as the list writes it
  bool operator<(const SearchRow& other) const {
    return std::tie(path, name, size, modified) <
           std::tie(other.path, other.name, other.size, other.modified);
  }
  bool operator==(const SearchRow& other) const {
    return path == other.path && name == other.name && size == other.size &&
           modified == other.modified;
  }
};

inline QString Describe(const std::set<SearchRow>& rows) {
  QStringList lines;
  for (const SearchRow& row : rows) {
    lines << row.path + row.name + " (" + QString::number(row.size) + ", " +
                 row.modified + ")";
  }
  return lines.join(", ");
}

// The name the engine gives the first top-level node (the scanned image's
// root), with its "/".
inline QString SearchRoot() {
  ResultNode* first = nullptr;
  if (GetTreeFirst(&first) == 0 || first == nullptr) return QString();
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* name = buffer;
  GetDictionaryName(first->entry, &name);
  return SearchRootPath(QString::fromUtf16(name));
}

// The rows of the search list, paths taken relative to the root; a row
// whose path does not begin with the root keeps its whole path.
inline std::set<SearchRow> ShownSearchRows(const RankwellListModel& model) {
  const QString root = SearchRoot();
  std::set<SearchRow> rows;
  for (int row = 0; row < model.rowCount(); ++row) {
    QString path = model.TextField(row, kSearchFieldPath);
    if (path.startsWith(root)) path = path.mid(root.size());
    rows.insert({path, model.TextField(row, kSearchFieldName),
                 model.IntegerField(row, kSearchFieldSize),
                 model.TextField(row, kSearchFieldModified)});
  }
  return rows;
}

// The deleted files of `image`'s manifest that `passes` lets through, as
// the search list shows them.
inline std::set<SearchRow> ExpectedSearchRows(
    const char* image, bool ntfs,
    const std::function<bool(const QString&)>& passes) {
  std::set<SearchRow> rows;
  for (const ManifestItem& item : FoundItems(image)) {
    if (!item.deleted || item.isDirectory) continue;
    QString name = QString::fromStdString(LastPart(item.path));
    // A deleted FAT entry without a long name lost its first character.
    if (item.HasNote("first-char-lost")) name[0] = u'x';
    if (!passes(name)) continue;
    const std::string parent = ParentOf(item.path);
    const QString path =
        parent.empty() ? QString() : QString::fromStdString(parent) + "/";
    rows.insert({path, name, static_cast<int64_t>(item.size),
                 ListedTime(item.mtime, ntfs)});
  }
  return rows;
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_CONSOLE_SEARCH_STEPS_H_
