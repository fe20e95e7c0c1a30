// The scan dialog (TFrmScanProgress): starts the engine's scan worker,
// polls its progress every 100 ms while the user interface stays alive,
// offers Pause/Continue and Stop, and at the end tells its owner whether
// the scan was stopped (the results go) or ended (the tree is shown).
#ifndef UNDELEX_CONSOLE_DIALOGS_SCANPROGRESSDIALOG_H_
#define UNDELEX_CONSOLE_DIALOGS_SCANPROGRESSDIALOG_H_

#include "console/dialogs/ProgressDialog.h"

class TFrmScanProgress : public ProgressDialog {
  Q_OBJECT
 public:
  explicit TFrmScanProgress(QWidget* parent = nullptr);  // FormCreate

  // How the last run of the dialog ended: the engine refused to start the
  // scan, or the user stopped it.
  bool StartRefused() const { return startRefused_; }
  bool EndedByStop() const { return endedByStop_; }

  void btnPClick() override;
  void btnStopClick() override;

 signals:
  // The end of a scan, while the dialog still shows: after Stop the
  // results are to go; otherwise the finished tree is to be shown.
  void scanStopped();
  void scanFinished();

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  bool MayClose() const override;

 private:
  void Timer1Timer() override;
  void Timer2Timer() override;
  void UserProgress();
  void FinishScan();

  bool startRefused_ = false;
  bool endedByStop_ = false;
};

#endif  // UNDELEX_CONSOLE_DIALOGS_SCANPROGRESSDIALOG_H_
