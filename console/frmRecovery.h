// The recovery dialog (TFrmRecoveryProgress). It exists from start-up like
// every console window; the recovery flow that shows it comes with the
// recovery page.
#ifndef UNDELEX_CONSOLE_FRMRECOVERY_H_
#define UNDELEX_CONSOLE_FRMRECOVERY_H_

#include <QDialog>

class TFrmRecoveryProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmRecoveryProgress(QWidget* parent = nullptr);  // FormCreate
};

#endif  // UNDELEX_CONSOLE_FRMRECOVERY_H_
