/*
 * The scan dialog, built by hand: a framed white panel with an animation picture, folder and file
 * counts, the last name found, a progress bar, a phase line and Pause and Stop. Showing it resets
 * every display and, when scanRequested is 1, starts the 200 ms animation timer and the
 * single-shot 100 ms Timer2. Timer2's handler starts the NTFS or FAT worker and runs UserProgress,
 * which polls GetProgress until the engine reports done. FinishScan then asks the main window to
 * show the results or the stop, and accepts. ConsoleState's scanState (1 running, 2 paused, 0
 * none) and scanStopped carry the buttons into that loop; while scanState is not 0 the dialog
 * refuses to close.
 */
#include "console/frmScan.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <string>

#include "console/Application.h"
#include "console/GlobalLocal.h"
#include "console/Main.h"
#include "console/PublicFunc.h"
#include "console/SkinTable.h"
#include "console/UnitfrmInfo.h"
#include "console/frmRes.h"
#include "interfaces/aidmate.h"
#include "interfaces/undelcore.h"

namespace {

// animationFrame_ runs 1..8, and AnimateChange shows pictures 0..7 from it.
constexpr int kAnimationFrames = 8;

// Waits one poll interval while the user interface goes on: the buttons,
// the animation and painting are served from inside the wait.
void WaitOnePollInterval() {
  // A nested event loop that the single-shot timer quits; with &wait as its context, the timer
  // goes when wait does.
  QEventLoop wait;
  QTimer::singleShot(TFrmScanProgress::kPollIntervalMs, &wait,
                     &QEventLoop::quit);
  wait.exec();
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text,
                  const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  // Plain text, so a found name containing markup characters is shown as it is.
  label->setTextFormat(Qt::PlainText);
  return label;
}

void PauseScanner(bool ntfs) { ntfs ? NtfsPause() : FatPause(); }
void ContinueScanner(bool ntfs) { ntfs ? NtfsContinue() : FatContinue(); }
void StopScanner(bool ntfs) { ntfs ? NtfsStop() : FatStop(); }

}  // namespace

TFrmScanProgress::TFrmScanProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("FrmScanProgress"));
  setModal(true);
  setFixedSize(kWidth, kHeight);

  // Two filled shapes are the dialog's frame: the skin's window colour
  // outside, its accent colour as a thin line, and the white panel inside.
  setAutoFillBackground(true);
  // Shape1 is inset 4 px and Panel1 6 px, so 2 px of Shape1's accent colour shows as a line
  // between them.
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
  LabFind_ = MakeLabel(Panel1_, "LabFind", QStringLiteral("Last file found:"),
                       QRect(92, 58, 110, 18));
  LabFindtotal_ =
      MakeLabel(Panel1_, "LabFindtotal", QString(), QRect(206, 58, 290, 18));

  XProcessBar1_ = new QProgressBar(Panel1_);
  XProcessBar1_->setObjectName(QStringLiteral("XProcessBar1"));
  XProcessBar1_->setGeometry(11, 90, 487, 18);
  XProcessBar1_->setRange(0, kBarMaximum);
  XProcessBar1_->setValue(0);
  LabLevel_ =
      MakeLabel(Panel1_, "LabLevel", QString(), QRect(11, 116, 487, 18));

  btnP_ = new QPushButton(Panel1_);
  btnP_->setObjectName(QStringLiteral("btnP"));
  btnP_->setGeometry(290, 134, 101, 33);
  btnStop_ = new QPushButton(QStringLiteral("Stop"), Panel1_);
  btnStop_->setObjectName(QStringLiteral("btnStop"));
  btnStop_->setGeometry(397, 134, 101, 33);
  // Without auto-default, Enter in the dialog presses neither Pause nor Stop.
  btnP_->setAutoDefault(false);
  btnStop_->setAutoDefault(false);
  connect(btnP_, &QPushButton::clicked, this, &TFrmScanProgress::btnPClick);
  connect(btnStop_, &QPushButton::clicked, this,
          &TFrmScanProgress::btnStopClick);

  Timer1_ = new QTimer(this);
  Timer1_->setInterval(200);
  connect(Timer1_, &QTimer::timeout, this, &TFrmScanProgress::Timer1Timer);
  Timer2_ = new QTimer(this);
  Timer2_->setInterval(100);
  // Single-shot, so each show starts the worker at most once.
  Timer2_->setSingleShot(true);
  connect(Timer2_, &QTimer::timeout, this, &TFrmScanProgress::Timer2Timer);

  g_AidmateDLL_FormStyle(this);
  // The colours follow the skin state current at construction; ChangeSkin changes them later.
  ApplyColours(SkinOfState(TheConsoleState().skinState).window,
               SkinOfState(TheConsoleState().skinState).accent);
  // The first frame to animate is numbered 1 and shows picture 0.
  animationFrame_ = 1;
}

void TFrmScanProgress::ApplyColours(const QColor& windowColour,
                                    const QColor& accentColour) {
  QPalette outside = palette();
  outside.setColor(QPalette::Window, windowColour);
  setPalette(outside);
  QPalette line = Shape1_->palette();
  line.setColor(QPalette::Window, accentColour);
  Shape1_->setPalette(line);
}

void TFrmScanProgress::ChangeSkin(int skinCode, const QColor& windowColour) {
  // The accent comes from skin state skinCode + 1, the window colour from the caller.
  ApplyColours(windowColour, SkinOfState(skinCode + 1).accent);
  g_AidmateDLL_SetSkin(skinCode);
}

int TFrmScanProgress::ProgressOf(uint64_t position, uint64_t end) {
  // An end of zero, with no size known yet, gives an empty bar instead of a division by zero.
  if (end == 0) return 0;
  // 128 bits: position × 100 cannot wrap, whatever the volume's size.
  const auto value =
      static_cast<unsigned __int128>(position) * kBarMaximum / end;
  // A position past the end is held at a full bar.
  return value > kBarMaximum ? kBarMaximum : static_cast<int>(value);
}

void TFrmScanProgress::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Every show resets the frame, the end flags, the texts, the bar and the buttons, so nothing of
  // the last scan stays.
  animationFrame_ = 1;
  startRefused_ = false;
  endedByStop_ = false;
  LabLevel_->setText(Caption("LabScanning"));
  XProcessBar1_->setValue(0);
  ShowPauseButton(false);
  btnP_->setEnabled(true);
  btnStop_->setEnabled(true);
  PlaceOverMain(this);
  LabFindfile_->setText(QStringLiteral("0"));
  LabFindfolder_->setText(QStringLiteral("0"));
  LabFindtotal_->clear();
  // FrmResource is null before start-up; the picture is then left as it was.
  if (FrmResource() != nullptr) {
    Image1_->setPixmap(FrmResource()->AnimationFrame(0));
  }
  if (TheConsoleState().scanRequested == 1) {
    Timer1_->start();
    Timer2_->start();
  }
}

void TFrmScanProgress::hideEvent(QHideEvent* event) {
  // Only the animation timer is stopped here; Timer2 is single-shot.
  Timer1_->stop();
  QDialog::hideEvent(event);
}

void TFrmScanProgress::reject() {
  // Escape and other rejects do nothing while a scan runs.
  if (TheConsoleState().scanState != 0) return;
  QDialog::reject();
}

void TFrmScanProgress::closeEvent(QCloseEvent* event) {
  // While a scan runs only its own end closes the dialog.
  if (TheConsoleState().scanState != 0) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFrmScanProgress::mousePressEvent(QMouseEvent* event) {
  // The window has no title bar, so a left click starts a move handled by the window system.
  if (event->button() == Qt::LeftButton && windowHandle() != nullptr) {
    windowHandle()->startSystemMove();
  }
  QDialog::mousePressEvent(event);
}

void TFrmScanProgress::ShowPauseButton(bool paused) {
  // The button offers Continue while paused and Pause otherwise, with the matching icon.
  btnP_->setText(Caption(paused ? "LabContinue" : "LabPause"));
  if (FrmResource() != nullptr) {
    btnP_->setIcon(paused ? FrmResource()->ContinueIcon()
                          : FrmResource()->PauseIcon());
  }
}

void TFrmScanProgress::Timer1Timer() { AnimateChange(); }

void TFrmScanProgress::AnimateChange() {
  // Only a running scan animates; paused or idle, the picture stands still.
  if (TheConsoleState().scanState != 1) return;
  if (FrmResource() != nullptr) {
    Image1_->setPixmap(FrmResource()->AnimationFrame(animationFrame_ - 1));
  }
  // Cycles 1..8: frame 8 gives 8 % 8 + 1 = 1, and frame 3 gives 4.
  animationFrame_ = animationFrame_ % kAnimationFrames + 1;
}

void TFrmScanProgress::Timer2Timer() {
  // Stopped first, because this handler stays inside UserProgress's loop for the whole scan.
  Timer2_->stop();
  LabLevel_->setText(Caption("LabScanning"));
  ConsoleState& state = TheConsoleState();
  if (state.scanStopped) {
    // Stop came before the scan started: nothing to start, nothing to show.
    FinishScan();
    return;
  }
  const std::u16string root = state.scanRoot.toStdU16String();
  const std::u16string volume = state.scanVolume.toStdU16String();
  // FAT has no unformat switch; only the NTFS start takes scanUnformat.
  const uint8_t started =
      state.scanNtfs
          ? ProcNtfs(root.c_str(), volume.c_str(), state.scanDeep ? 1 : 0,
                     state.scanUnformat ? 1 : 0)
          : ProcFat(root.c_str(), volume.c_str(), state.scanDeep ? 1 : 0);
  // The engine refused: the dialog closes at once with StartRefused set and the shared state
  // reset.
  if (!started) {
    // The main window tells the user why once the dialog is gone.
    startRefused_ = true;
    state.scanState = 0;
    state.scanStopped = false;
    accept();
    return;
  }
  // Pause pressed before the worker existed holds the worker now.
  if (state.scanState == 2) PauseScanner(state.scanNtfs);
  UserProgress();
}

void TFrmScanProgress::UserProgress() {
  ConsoleState& state = TheConsoleState();
  XProcessBar1_->setValue(0);
  LabLevel_->setText(
      Caption(state.scanUnformat ? "LabAnalyze" : "LabScanning"));
  char16_t nameBuffer[kUndelTextBuffer] = {};
  bool finished = false;
  while (!finished) {
    QCoreApplication::processEvents();
    WaitOnePollInterval();
    // While paused the loop still handles events and waits, so Continue and Stop are seen.
    if (state.scanState == 2) continue;  // paused: the engine is not asked
    uint64_t position = 0, end = 0, files = 0, folders = 0;
    int32_t phase = 0;
    uint8_t done = 0;
    char16_t* name = nameBuffer;
    GetProgress(&position, &end, &files, &folders, &name, &phase, &done);
    // The loop ends only after this last reading is shown, so the final counts stay on screen.
    finished = done != 0;
    if (phase == 2) {
      LabLevel_->setText(
          Caption(state.scanUnformat ? "LabIndex" : "LabFullscan"));
    }
    // ProgressOf turns the engine's position into the bar's 0..kBarMaximum range.
    XProcessBar1_->setValue(ProgressOf(position, end));
    LabFindfile_->setText(QString::number(files));
    LabFindfolder_->setText(QString::number(folders));
    LabFindtotal_->setText(QString::fromUtf16(nameBuffer));
  }
  FinishScan();
}

void TFrmScanProgress::FinishScan() {
  ConsoleState& state = TheConsoleState();
  // The main window may not exist; then only the dialog's own state is reset.
  TfrmMain* main = TheConsoleWindows().frmMain;
  XProcessBar1_->setValue(kBarMaximum);
  if (state.scanStopped) {
    endedByStop_ = true;
    LabLevel_->setText(Caption("LabScanstop"));
    // Painting the stop caption before ShowScanStopped runs lets the user see it.
    QCoreApplication::processEvents();
    if (main != nullptr) main->ShowScanStopped();
  } else {
    // Both buttons stay disabled while ShowScanResults runs, and are enabled again below for the
    // next show.
    btnP_->setEnabled(false);
    btnStop_->setEnabled(false);
    LabLevel_->setText(Caption("LabBuildtree"));
    if (main != nullptr) main->ShowScanResults();
  }
  btnP_->setEnabled(true);
  btnStop_->setEnabled(true);
  // Resetting lets reject and closeEvent close the dialog, and gives the next scan a clean start.
  state.scanState = 0;
  state.scanStopped = false;
  accept();
}

void TFrmScanProgress::btnPClick() {
  ConsoleState& state = TheConsoleState();
  // Pause is taken only while running; an idle dialog ignores the button.
  if (state.scanState == 1) {
    state.scanState = 2;
    ShowPauseButton(true);
    // Repainted at once so the new caption shows before the engine call returns.
    btnP_->repaint();
    PauseScanner(state.scanNtfs);
  } else if (state.scanState == 2) {
    state.scanState = 1;
    ShowPauseButton(false);
    btnP_->repaint();
    ContinueScanner(state.scanNtfs);
  }
}

void TFrmScanProgress::btnStopClick() {
  ConsoleState& state = TheConsoleState();
  if (state.scanState != 0) {
    StopScanner(state.scanNtfs);
    // The loop sees the stop only through the engine's done flag; this flag picks the stop path in
    // FinishScan.
    state.scanStopped = true;
    // A paused dialog polls again, so the loop sees the worker end.
    state.scanState = 1;
  } else {
    // With no scan running, reject closes the dialog.
    reject();
  }
}
