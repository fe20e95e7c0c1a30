// What the scan dialog and the recovery dialog share: a borderless
// 521 × 185 dialog framed in the skin's colours, with the animation, three
// rows of counts, the progress bar, the phase label, the time run and an
// estimate of the time left, Pause/Continue and Stop, a 200 ms animation timer
// and a 100 ms one-shot start timer, dragging by the background, and the wait
// between two polls of the engine.
#ifndef UNDELEX_CONSOLE_DIALOGS_PROGRESSDIALOG_H_
#define UNDELEX_CONSOLE_DIALOGS_PROGRESSDIALOG_H_

#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <cstdint>

#include "console/support/RunClock.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class ProgressDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 521;
  static constexpr int kHeight = 185;
  static constexpr int kBarMaximum = 100;
  static constexpr int kPollIntervalMs = 100;

  // The skin's window colour outside, its accent colour as the frame line;
  // the skin is remembered for the next start.
  void ChangeSkin(int skinCode, const QColor& windowColour);

  // The bar's value for a reading of the engine: position × 100 ÷ end,
  // truncated; 0 when the end is 0.
  static int ProgressOf(uint64_t position, uint64_t end);

  // The buttons' handlers: Pause/Continue and Stop.
  virtual void btnPClick() = 0;
  virtual void btnStopClick() = 0;

 public slots:
  // Escape does not leave a running worker behind.
  void reject() override;

 protected:
  // FormCreate's common part: the controls with LabFind captioned
  // `findCaption`, both timers stopped, the helper layer's styling.
  ProgressDialog(QWidget* parent, const QString& objectName,
                 const QString& findCaption);

  // Whether the dialog may close now: false while its worker runs or its
  // end is still being waited for.
  virtual bool MayClose() const = 0;
  virtual void Timer1Timer() = 0;
  virtual void Timer2Timer() = 0;

  // FormShow's common part: animation frame 1, progress 0, Pause shown,
  // placed over the main window, the counts "0", the name and the time
  // empty.
  void ResetForShow();
  // The worker has started: the time run counts from now.
  void StartClock();
  // The phase label shows `text`, or "Paused" while the worker is paused
  // (then `text` comes back with Continue). A new text starts a new
  // estimate of the time left.
  void ShowPhase(const QString& text);
  // Stop was pressed: a pause ends, since the worker is winding down.
  void EndPauseForStop();
  // Shows the next animation frame (1..8, wrapping).
  void AnimateChange();
  // btnP shows Continue with its picture when `paused`, else Pause.
  void ShowPauseButton(bool paused);
  // Pause/Continue of a worker whose state is `workerState` (0 idle,
  // 1 running, 2 paused): the button changes first and is repainted, then
  // the engine is told. Nothing while idle.
  void SwitchPause(int& workerState, uint8_t (*pause)(), uint8_t (*resume)());
  // One reading of the engine: the bar, the counts, the item's name, and
  // the time run with the estimate of what is left.
  void ShowReading(uint64_t position, uint64_t end, uint64_t files,
                   uint64_t folders, const char16_t* name);
  // Waits one poll interval while the user interface goes on: the buttons,
  // the animation and painting are served from inside the wait.
  static void WaitOnePollInterval();

  void hideEvent(QHideEvent* event) override;  // FormHide
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;  // dragging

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
  QLabel* LabTime_;
  QPushButton* btnP_;
  QPushButton* btnStop_;
  QTimer* Timer1_;
  QTimer* Timer2_;

 private:
  void ShowTime();

  int animationFrame_ = 1;  // 1..8
  QElapsedTimer wall_;
  RunClock clock_;
  QString phaseText_;
  bool showsPaused_ = false;
  double lastFraction_ = 0;
};

#endif  // UNDELEX_CONSOLE_DIALOGS_PROGRESSDIALOG_H_
