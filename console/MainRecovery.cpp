// The main window's side of a recovery: target folder, refusals, and the
// recovery dialog.
#include "console/Main.h"

void TfrmMain::RecoverFolder(int /*mode*/) {}

void TfrmMain::MRestoreClick() {}
