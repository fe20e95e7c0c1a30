// The main window's side of filtering: Find on the result page and on the
// search page opens the filter dialog, whose OK fills the search page.
#include "console/dialogs/FilterDialog.h"
#include "console/pages/SearchPage.h"
#include "console/windows/MainWindow.h"

void TfrmMain::btnSearchClick() {
  TfrmFindfile* dialog = dialogs_.filter;
  if (dialog == nullptr) return;
  connect(dialog, &TfrmFindfile::searchListWanted, searchPage_,
          &SearchPage::FillSearchList, Qt::UniqueConnection);
  dialog->exec();
}
