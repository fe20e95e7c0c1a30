// The scan dialog (TFrmScanProgress): starts the engine's scan worker,
// polls its progress every 100 ms while the user interface stays alive,
// offers Pause/Continue and Stop, and at the end hands the main window
// either an empty result (Stop) or the finished tree.
#ifndef UNDELEX_CONSOLE_FRMSCAN_H_
#define UNDELEX_CONSOLE_FRMSCAN_H_

#include <QColor>
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TFrmScanProgress : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 521;
  static constexpr int kHeight = 185;
  static constexpr int kBarMaximum = 100;
  static constexpr int kPollIntervalMs = 100;

  explicit TFrmScanProgress(QWidget* parent = nullptr);  // FormCreate

  void ChangeSkin(int skinCode, const QColor& windowColour);

  // How the last run of the dialog ended: the engine refused to start the
  // scan, or the user stopped it.
  bool StartRefused() const { return startRefused_; }
  bool EndedByStop() const { return endedByStop_; }

  // The bar's value for a reading of the engine: position × 100 ÷ end,
  // truncated; 0 when the end is 0.
  static int ProgressOf(uint64_t position, uint64_t end);

  void btnPClick();
  void btnStopClick();

 public slots:
  void reject() override;  // Escape does not leave a running scan

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  void hideEvent(QHideEvent* event) override;  // FormHide
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;  // dragging

 private:
  void Timer1Timer();
  void Timer2Timer();
  void UserProgress();
  void AnimateChange();
  void FinishScan();
  void ShowPauseButton(bool paused);
  void ApplyColours(const QColor& windowColour, const QColor& accentColour);

  QWidget* Shape1_;
  QWidget* Panel1_;
  QLabel* Image1_;
  QLabel* LabFolder_;
  QLabel* LabFindfolder_;
  QLabel* LabFile_;
  QLabel* LabFindfile_;
  QLabel* LabFind_;
  QLabel* LabFindtotal_;
  QProgressBar* XProcessBar1_;
  QLabel* LabLevel_;
  QPushButton* btnP_;
  QPushButton* btnStop_;
  QTimer* Timer1_;
  QTimer* Timer2_;

  int animationFrame_ = 1;  // 1..8
  bool startRefused_ = false;
  bool endedByStop_ = false;
};

#endif  // UNDELEX_CONSOLE_FRMSCAN_H_
