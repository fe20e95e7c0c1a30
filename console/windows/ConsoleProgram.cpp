/*
 * Creates, wires and destroys the console's windows, and runs the program. RunConsole builds the
 * QApplication and returns early when the single-instance check finds an earlier console.
 * Otherwise it calls CreateConsole, which fills a function-local ConsoleWindows, initialises the
 * helper layer with the skin state, applies a remembered skin and registers the windows by name.
 * DestroyConsole runs after the event loop returns and deletes the windows in reverse creation
 * order.
 */
#include "console/windows/ConsoleProgram.h"

#include <QApplication>

#include "console/dialogs/FilterDialog.h"
#include "console/dialogs/RecoveryProgressDialog.h"
#include "console/dialogs/ScanProgressDialog.h"
#include "console/dialogs/TipDialog.h"
#include "console/skin/Pictures.h"
#include "console/support/ConsoleState.h"
#include "console/support/HintDelay.h"
#include "console/support/SingleInstance.h"
#include "console/support/TextTable.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"

namespace {

// Function-local static, so TheConsoleWindows reads the same record that CreateConsole fills and
// DestroyConsole resets.
ConsoleWindows& Windows() {
  static ConsoleWindows windows;
  return windows;
}

// The remembered skin, applied through its button as a click would: the
// states are tested in this order, and any other value keeps the design
// look.
void ApplySavedSkin(TfrmMain* main) {
  ConsoleState& state = TheConsoleState();
  struct SavedSkin {
    uint8_t skinState;
    void (TfrmMain::*click)();
  };
  // Checked in this fixed order against state.skinState. For example, a saved 3 runs
  // btnSkinBlackClick, and a 0 or 6 matches nothing.
  const SavedSkin order[] = {
      {1, &TfrmMain::btnSkinBlueClick},   {5, &TfrmMain::btnSkinRedClick},
      {3, &TfrmMain::btnSkinBlackClick},  {2, &TfrmMain::btnSkinGreenClick},
      {4, &TfrmMain::btnSkinYellowClick},
  };
  for (const SavedSkin& saved : order) {
    if (state.skinState != saved.skinState) continue;
    // skinState is zeroed before the matching click is invoked, and only the first match applies.
    state.skinState = 0;
    (main->*saved.click)();
    return;
  }
}

}  // namespace

const ConsoleWindows& TheConsoleWindows() { return Windows(); }

ConsoleWindows CreateConsole() {
  // Hints wait as long as the skin buttons say (once per application).
  InstallHintDelay();
  ConsoleWindows& windows = Windows();
  windows.frmMain = new TfrmMain();
  windows.frmResource = new TfrmResource();
  windows.frmResource->setObjectName(QStringLiteral("frmResource"));
  windows.FrmInfo = new TFrmInfo();
  windows.FrmInfo->setObjectName(QStringLiteral("FrmInfo"));
  windows.FrmScanProgress = new TFrmScanProgress(windows.frmMain);
  windows.FrmRecoveryProgress = new TFrmRecoveryProgress(windows.frmMain);
  windows.frmExplain = new TfrmExplain(windows.frmMain);
  windows.frmFindfile = new TfrmFindfile(windows.frmMain);
  // The dialogs are built after frmMain because they are parented to it. It receives them here
  // before it is shown.
  windows.frmMain->SetDialogs({windows.FrmScanProgress,
                               windows.FrmRecoveryProgress, windows.frmFindfile,
                               windows.frmExplain});

  ConsoleState& state = TheConsoleState();
  // Set to 1, the design look, before the helper layer gets a pointer to it. ApplySavedSkin then
  // reads whatever value is at that address after initialisation.
  state.skinState = 1;
  g_AidmateDLL_InitDLL(QStringLiteral("Corvane Data Recovery"),
                       QStringLiteral("1.4.8.0"), windows.frmMain,
                       &state.skinState);
  QWidget* about = windows.frmMain->panAidmate();
  g_AidmateDLL_ShowAidmate(about, 0, 0, about->width(), about->height());
  ApplySavedSkin(windows.frmMain);

  g_AidmateDLL_AddForm(QStringLiteral("frmMain"), windows.frmMain);
  g_AidmateDLL_AddForm(QStringLiteral("frmFindfile"), windows.frmFindfile);
  g_AidmateDLL_AddForm(QStringLiteral("frmExplain"), windows.frmExplain);
  g_AidmateDLL_AddForm(QStringLiteral("FrmInfo"), windows.FrmInfo);
  g_AidmateDLL_AddForm(QStringLiteral("FrmScanProgress"),
                       windows.FrmScanProgress);
  g_AidmateDLL_AddForm(QStringLiteral("FrmRecoveryProgress"),
                       windows.FrmRecoveryProgress);
  // The windows are built in English; the user's language replaces that.
  g_AidmateDLL_LoadRememberedLanguage();
  return windows;
}

void DestroyConsole() {
  ConsoleWindows& windows = Windows();
  // Children before their parent: the dialogs owned by frmMain go before it, and frmMain goes
  // last.
  delete windows.frmFindfile;
  delete windows.frmExplain;
  delete windows.FrmRecoveryProgress;
  delete windows.FrmScanProgress;
  delete windows.FrmInfo;
  delete windows.frmResource;
  delete windows.frmMain;
  windows = ConsoleWindows();
}

int RunConsole(int argc, char** argv) {
  QApplication application(argc, argv);
  // Desktops match the windows to the installed menu entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.undelex.undelex"));
  RunOnceMapping runOnce;
  // The earlier console has already been asked to come forward. This start exits with 0 without
  // building any window.
  if (!runOnce.CheckRunOnce()) return 0;
  const ConsoleWindows windows = CreateConsole();
  // runOnce lives until RunConsole returns, so a later start can raise frmMain during exec.
  runOnce.SetMainWindow(windows.frmMain);
  windows.frmMain->show();
  const int exitCode = application.exec();
  DestroyConsole();
  return exitCode;
}
