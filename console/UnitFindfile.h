// The filter dialog (TfrmFindfile), caption "Filter". It exists from
// start-up like every console window; its contents come with the search
// page.
#ifndef UNDELEX_CONSOLE_UNITFINDFILE_H_
#define UNDELEX_CONSOLE_UNITFINDFILE_H_

#include <QDialog>

class TfrmFindfile : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFindfile(QWidget* parent = nullptr);  // FormCreate
};

#endif  // UNDELEX_CONSOLE_UNITFINDFILE_H_
