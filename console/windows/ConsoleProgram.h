// The program entry of the console: the single-instance check, the seven
// windows in their creation order, the helper layer, the remembered skin
// and the registration of the windows for a language change.
#ifndef UNDELEX_CONSOLE_WINDOWS_CONSOLEPROGRAM_H_
#define UNDELEX_CONSOLE_WINDOWS_CONSOLEPROGRAM_H_

class TfrmMain;
class TfrmResource;
class TFrmInfo;
class TFrmScanProgress;
class TFrmRecoveryProgress;
class TfrmExplain;
class TfrmFindfile;

// The console's windows, in their creation order.
struct ConsoleWindows {
  TfrmMain* frmMain = nullptr;
  TfrmResource* frmResource = nullptr;
  TFrmInfo* FrmInfo = nullptr;
  TFrmScanProgress* FrmScanProgress = nullptr;
  TFrmRecoveryProgress* FrmRecoveryProgress = nullptr;
  TfrmExplain* frmExplain = nullptr;
  TfrmFindfile* frmFindfile = nullptr;
};

// Creates the seven windows, initialises the helper layer, applies the
// remembered skin and registers the windows; the main window is not shown
// yet. Needs a QApplication. Tests build the console with it.
ConsoleWindows CreateConsole();
// The windows of the last CreateConsole (all null before or after
// DestroyConsole).
const ConsoleWindows& TheConsoleWindows();
// Deletes the windows of CreateConsole, the main window last.
void DestroyConsole();

// The whole program: single instance, CreateConsole, show, event loop.
int RunConsole(int argc, char** argv);

#endif  // UNDELEX_CONSOLE_WINDOWS_CONSOLEPROGRAM_H_
