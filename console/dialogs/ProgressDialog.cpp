/*
 * Builds the body shared by the scan and recovery progress dialogs, and the helpers their
 * subclasses call in a fixed order. ResetForShow runs on each showing and StartClock once the
 * worker exists; after that comes a poll loop of WaitOnePollInterval and ShowReading, with
 * ShowPhase, SwitchPause and EndPauseForStop called as the engine and the user move on. wall_ runs
 * from construction and supplies every time given to clock_. lastFraction_, the last fraction of
 * progress read, feeds both phase changes and the time-left estimate, and showsPaused_ chooses
 * between the phase text and the Paused caption. Both Escape and closing the window are refused
 * while the subclass's MayClose says no.
 */
#include "console/dialogs/ProgressDialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "console/skin/Pictures.h"
#include "console/skin/SkinStyle.h"
#include "console/skin/SkinTable.h"
#include "console/support/ConsoleHelpers.h"
#include "console/support/ConsoleState.h"
#include "console/support/TextTable.h"
#include "interfaces/aidmate.h"

namespace {

// Frames are numbered 1..8 here and passed to AnimationFrame as 0..7.
constexpr int kAnimationFrames = 8;
constexpr int kAnimationIntervalMs = 200;
constexpr int kStartDelayMs = 100;

// Plain text keeps a file name shown in LabFindtotal from being read as rich text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text,
                  const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

ProgressDialog::ProgressDialog(QWidget* parent, const QString& objectName,
                               const QString& findCaption)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(objectName);
  setModal(true);
  setFixedSize(kWidth, kHeight);

  // Two filled shapes are the dialog's frame: the skin's window colour
  // outside, its accent colour as a thin line, and the white panel inside.
  setAutoFillBackground(true);
  // Shape1_ is inset 4 px and Panel1_ 6 px, so a 2-pixel ring of Shape1_ stays visible between the
  // dialog's background and the white panel.
  Shape1_ = new QWidget(this);
  Shape1_->setObjectName(QStringLiteral("Shape1"));
  Shape1_->setGeometry(4, 4, kWidth - 8, kHeight - 8);
  Shape1_->setAutoFillBackground(true);
  Panel1_ = new QWidget(this);
  Panel1_->setObjectName(QStringLiteral("Panel1"));
  Panel1_->setGeometry(6, 6, kWidth - 12, kHeight - 12);
  Panel1_->setAutoFillBackground(true);
  QPalette white = Panel1_->palette();
  white.setColor(QPalette::Window, Qt::white);
  Panel1_->setPalette(white);

  Image1_ = new QLabel(Panel1_);
  Image1_->setObjectName(QStringLiteral("Image1"));
  Image1_->setGeometry(12, 12, 64, 64);
  LabFolder_ = MakeLabel(Panel1_, "LabFolder", QStringLiteral("Folders:"),
                         QRect(92, 14, 110, 18));
  LabFindfolder_ = MakeLabel(Panel1_, "LabFindfolder", QStringLiteral("0"),
                             QRect(206, 14, 290, 18));
  LabFile_ = MakeLabel(Panel1_, "LabFile", QStringLiteral("Files:"),
                       QRect(92, 36, 110, 18));
  LabFindfile_ = MakeLabel(Panel1_, "LabFindfile", QStringLiteral("0"),
                           QRect(206, 36, 290, 18));
  LabFind_ = MakeLabel(Panel1_, "LabFind", findCaption, QRect(92, 58, 110, 18));
  LabFindtotal_ =
      MakeLabel(Panel1_, "LabFindtotal", QString(), QRect(206, 58, 290, 18));

  XProcessBar1_ = new QProgressBar(Panel1_);
  XProcessBar1_->setObjectName(QStringLiteral("XProcessBar1"));
  XProcessBar1_->setGeometry(11, 90, 487, 18);
  // The range matches ProgressOf, which never returns more than kBarMaximum.
  XProcessBar1_->setRange(0, kBarMaximum);
  XProcessBar1_->setValue(0);
  LabLevel_ =
      MakeLabel(Panel1_, "LabLevel", QString(), QRect(11, 116, 487, 18));
  LabTime_ = MakeLabel(Panel1_, "LabTime", QString(), QRect(11, 142, 272, 18));

  btnP_ = new QPushButton(Panel1_);
  btnP_->setObjectName(QStringLiteral("btnP"));
  btnP_->setGeometry(290, 134, 101, 33);
  btnStop_ = new QPushButton(QStringLiteral("Stop"), Panel1_);
  btnStop_->setObjectName(QStringLiteral("btnStop"));
  btnStop_->setGeometry(397, 134, 101, 33);
  // With auto-default off, Enter in the dialog presses neither Pause nor Stop.
  btnP_->setAutoDefault(false);
  btnStop_->setAutoDefault(false);
  // The lambdas call the virtual handlers, so each subclass's override runs.
  connect(btnP_, &QPushButton::clicked, this, [this] { btnPClick(); });
  connect(btnStop_, &QPushButton::clicked, this, [this] { btnStopClick(); });

  Timer1_ = new QTimer(this);
  Timer1_->setInterval(kAnimationIntervalMs);
  connect(Timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer2_ = new QTimer(this);
  Timer2_->setInterval(kStartDelayMs);
  // Single-shot, so the subclass's Timer2Timer runs once per start.
  Timer2_->setSingleShot(true);
  connect(Timer2_, &QTimer::timeout, this, [this] { Timer2Timer(); });

  g_AidmateDLL_FormStyle(this);
  const Skin& skin = SkinOfState(TheConsoleState().skinState);
  ApplySkinStyleSheet(this, skin.skinCode, skin.window);
  animationFrame_ = 1;
  // Started only once, so every clock_ time is measured from construction.
  wall_.start();
}

void ProgressDialog::ChangeSkin(int skinCode, const QColor& windowColour) {
  // The background, the accent frame line, Pause/Continue, Stop and the
  // bar in the colours of the code.
  ApplySkinStyleSheet(this, skinCode, windowColour);
  g_AidmateDLL_SetSkin(skinCode);
}

int ProgressDialog::ProgressOf(uint64_t position, uint64_t end) {
  // An end of 0 gives 0 instead of dividing by zero.
  if (end == 0) return 0;
  // 128 bits: position × 100 cannot wrap, whatever the volume's size.
  const auto value =
      static_cast<unsigned __int128>(position) * kBarMaximum / end;
  // A position past the end is clamped. For example, 250 of 1,000 gives 25, and 1,200 of 1,000
  // gives 120, which is shown as 100.
  return value > kBarMaximum ? kBarMaximum : static_cast<int>(value);
}

void ProgressDialog::ResetForShow() {
  animationFrame_ = 1;
  XProcessBar1_->setValue(0);
  ShowPauseButton(false);
  btnP_->setEnabled(true);
  btnStop_->setEnabled(true);
  PlaceOverMain(this);
  LabFindfile_->setText(QStringLiteral("0"));
  LabFindfolder_->setText(QStringLiteral("0"));
  LabFindtotal_->clear();
  LabTime_->clear();
  // A fresh clock makes a second showing start its time from nothing.
  clock_ = RunClock{};
  showsPaused_ = false;
  lastFraction_ = 0;
  phaseText_.clear();
  // Without the resource object, the picture is left as it was.
  if (FrmResource() != nullptr) {
    Image1_->setPixmap(FrmResource()->AnimationFrame(0));
  }
}

void ProgressDialog::StartClock() {
  clock_.Start(wall_.elapsed());
  // Pause pressed before the worker existed: the clock waits too.
  if (showsPaused_) clock_.Pause(wall_.elapsed());
  ShowTime();
}

void ProgressDialog::ShowPhase(const QString& text) {
  // A new estimate phase starts only when the text really changes and the clock runs; pause,
  // resume and Stop pass the same text again, so they never restart it.
  if (text != phaseText_ && clock_.started()) {
    clock_.NewPhase(wall_.elapsed(), lastFraction_);
  }
  phaseText_ = text;
  LabLevel_->setText(showsPaused_ ? Caption("LabPaused") : text);
}

void ProgressDialog::EndPauseForStop() {
  showsPaused_ = false;
  clock_.Resume(wall_.elapsed());
  ShowPhase(phaseText_);
}

void ProgressDialog::ShowTime() {
  // Before StartClock the time label stays empty.
  if (!clock_.started()) return;
  const int64_t now = wall_.elapsed();
  QString text = Caption("LabElapsed").arg(DurationText(clock_.RunningMs(now)));
  // When RemainingMs gives no estimate, only the time run is shown.
  if (const auto left = clock_.RemainingMs(now, lastFraction_)) {
    text +=
        QStringLiteral(" · ") + Caption("LabTimeLeft").arg(DurationText(*left));
  }
  LabTime_->setText(text);
}

void ProgressDialog::AnimateChange() {
  if (FrmResource() != nullptr) {
    Image1_->setPixmap(FrmResource()->AnimationFrame(animationFrame_ - 1));
  }
  // The counter wraps after 8: 8 becomes 1 and 3 becomes 4.
  animationFrame_ = animationFrame_ % kAnimationFrames + 1;
}

void ProgressDialog::ShowPauseButton(bool paused) {
  btnP_->setText(Caption(paused ? "LabContinue" : "LabPause"));
  if (FrmResource() != nullptr) {
    btnP_->setIcon(paused ? FrmResource()->ContinueIcon()
                          : FrmResource()->PauseIcon());
  }
}

void ProgressDialog::SwitchPause(int& workerState, uint8_t (*pause)(),
                                 uint8_t (*resume)()) {
  // The state, the label and the button change and are repainted before the engine is called, so
  // the new button is on screen first. State 0 does nothing.
  if (workerState == 1) {
    workerState = 2;
    showsPaused_ = true;
    clock_.Pause(wall_.elapsed());
    ShowPhase(phaseText_);
    ShowPauseButton(true);
    btnP_->repaint();
    pause();
  } else if (workerState == 2) {
    workerState = 1;
    showsPaused_ = false;
    clock_.Resume(wall_.elapsed());
    ShowPhase(phaseText_);
    ShowPauseButton(false);
    btnP_->repaint();
    resume();
  }
}

void ProgressDialog::ShowReading(uint64_t position, uint64_t end,
                                 uint64_t files, uint64_t folders,
                                 const char16_t* name) {
  XProcessBar1_->setValue(ProgressOf(position, end));
  if (end > 0) {
    // lastFraction_ keeps its old value while the end is 0, and min keeps it at 1 or below; 500 of
    // 2,000 gives 0.25.
    lastFraction_ =
        static_cast<double>(std::min(position, end)) / static_cast<double>(end);
  }
  ShowTime();
  LabFindfile_->setText(QString::number(files));
  LabFindfolder_->setText(QString::number(folders));
  LabFindtotal_->setText(QString::fromUtf16(name));
}

void ProgressDialog::WaitOnePollInterval() {
  // This nested loop quits after kPollIntervalMs and meanwhile serves clicks, timers and painting,
  // so button handlers run inside the caller's poll loop.
  QEventLoop wait;
  QTimer::singleShot(kPollIntervalMs, &wait, &QEventLoop::quit);
  wait.exec();
}

void ProgressDialog::hideEvent(QHideEvent* event) {
  // Only the animation timer is stopped here; Timer2_ is left as it is.
  Timer1_->stop();
  QDialog::hideEvent(event);
}

void ProgressDialog::reject() {
  // Escape arrives here and is ignored while MayClose is false.
  if (!MayClose()) return;
  QDialog::reject();
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
  // While a worker runs only its own end closes the dialog.
  if (!MayClose()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void ProgressDialog::mousePressEvent(QMouseEvent* event) {
  // The window handle is checked first because it can be null; with it, a left press that reaches
  // the dialog itself lets the system drag the frameless window.
  if (event->button() == Qt::LeftButton && windowHandle() != nullptr) {
    windowHandle()->startSystemMove();
  }
  QDialog::mousePressEvent(event);
}
