// The main window's side of a recovery: the target folder, the refusals of
// a target on the scanned volume or without room, and the recovery dialog.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <string>

#include "console/dialogs/RecoveryProgressDialog.h"
#include "console/pages/ResultPage.h"
#include "console/pages/SearchPage.h"
#include "console/support/ConsoleState.h"
#include "console/support/RememberedFolders.h"
#include "console/support/TextTable.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "interfaces/undelcore.h"

namespace {

// The system's folder dialog, folders only, starting in the last target
// folder (else on the desktop, else in the home folder); new folders can be
// made in it, since a recovery usually wants a fresh one. Empty when
// cancelled.
QString ChooseTargetFolder(QWidget* owner) {
  QString start = LastTargetFolder();
  if (start.isEmpty()) {
    start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  }
  if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
  return QFileDialog::getExistingDirectory(owner, Caption("LabSelectfolder"),
                                           start, QFileDialog::ShowDirsOnly);
}

// Whether the request of `mode` (1 the tree's ticks, 2 the search list's)
// has anything to save; without a tick the user is told how to tick
// instead of being asked for a folder that would receive nothing.
bool AnythingTicked(TfrmMain* owner, int mode) {
  const bool ticked = mode == 2 ? owner->searchPage()->AnyRowTicked()
                                : owner->resultPage()->AnyFolderTicked();
  if (!ticked) {
    g_AidmateDLL_MessageBox(owner, Caption("LabNothingTicked"),
                            Caption("LabMessagetitle"),
                            kMbOk | kMbIconInformation);
  }
  return ticked;
}

// Whether the target's volume has room for what the request saves: the
// search list's ticked rows (mode 2), `node` with what lies below it, or
// (node null) the tree's ticked items. The estimate itself is not shown.
bool TargetHasRoom(const QString& target, int mode, ResultNode* node) {
  const std::u16string path = target.toStdU16String();
  uint64_t estimate = 0;
  if (mode == 2 && node == nullptr) {
    return GetSaveSize1(path.c_str(), 0, &estimate,
                        TheConsoleState().searchList, kSearchTickColumn,
                        kSearchPathColumn, kSearchSpareColumn,
                        kSearchNodeColumn, kSearchTickValue) != 0;
  }
  return GetSaveSize(path.c_str(), node, &estimate) != 0;
}

// The steps every way into a recovery shares once the folder dialog has
// answered `target`: the refusals, the state of the save, and the modal
// recovery dialog. `single` recovers ConsoleState's menuNode alone.
void RecoverInto(TfrmMain* owner, QString target, bool single) {
  ConsoleState& state = TheConsoleState();
  if (target.isEmpty()) return;
  const QString title = Caption("LabMessagetitle");
  const std::u16string path = target.toStdU16String();
  if (CheckCurrentDriver(path.c_str()) != 0) {
    g_AidmateDLL_MessageBox(owner, Caption("LabCurrentDriver"), title,
                            kMbOk | kMbIconInformation);
    return;
  }
  if (!TargetHasRoom(target, single ? 1 : state.saveMode,
                     single ? state.menuNode : nullptr)) {
    g_AidmateDLL_MessageBox(owner, Caption("LabLowVolume"), title,
                            kMbOk | kMbIconWarning);
    return;
  }
  RememberTargetFolder(target);
  if (!target.endsWith(QLatin1Char('/'))) target += QLatin1Char('/');
  state.saveState = 1;
  state.saveStopped = false;
  state.targetFolder = target;
  if (single) state.saveMode = 1;
  state.saveSingle = single;
  TFrmRecoveryProgress* dialog = owner->dialogs().recovery;
  if (dialog == nullptr) {
    state.saveState = 0;
    return;
  }
  dialog->exec();
}

}  // namespace

void TfrmMain::RecoverFolder(int mode) {
  TheConsoleState().saveMode = mode;
  if (!AnythingTicked(this, mode)) return;
  RecoverInto(this, ChooseTargetFolder(this), false);
}

void TfrmMain::RecoverFolderInto(int mode, const QString& target) {
  TheConsoleState().saveMode = mode;
  if (!AnythingTicked(this, mode)) return;
  RecoverInto(this, target, false);
}

void TfrmMain::MRestoreClick() {
  // The context menu opens on items only; without one there is nothing to
  // recover (a null node would stand for every ticked item).
  if (TheConsoleState().menuNode == nullptr) return;
  RecoverInto(this, ChooseTargetFolder(this), true);
}

void TfrmMain::MRestoreInto(const QString& target) {
  if (TheConsoleState().menuNode == nullptr) return;
  RecoverInto(this, target, true);
}
