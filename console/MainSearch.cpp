// The main window's side of filtering: Find on the result page and on the
// search page opens the filter dialog, whose OK fills the search page.
#include "console/Application.h"
#include "console/Main.h"
#include "console/SearchPage.h"
#include "console/UnitFindfile.h"

void TfrmMain::btnSearchClick() {
  TfrmFindfile* dialog = TheConsoleWindows().frmFindfile;
  if (dialog == nullptr) return;
  connect(dialog, &TfrmFindfile::searchListWanted, panMain1_,
          &SearchPage::FillSearchList, Qt::UniqueConnection);
  dialog->exec();
}
