/*
 * The scan dialog on top of ProgressDialog. Showing it resets its state and starts both timers
 * only when a scan was requested. Timer2 starts the NTFS or FAT worker, then UserProgress polls
 * the engine until it reports done. FinishScan then emits scanStopped or scanFinished and accepts.
 * ConsoleState's scanState (1 running, 2 paused, 0 none) and scanStopped carry the button presses
 * into that poll loop.
 */
#include "console/dialogs/ScanProgressDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "console/support/ConsoleState.h"
#include "console/support/TextTable.h"
#include "interfaces/undelcore.h"

namespace {

void PauseScanner(bool ntfs) { ntfs ? NtfsPause() : FatPause(); }
void StopScanner(bool ntfs) { ntfs ? NtfsStop() : FatStop(); }

}  // namespace

TFrmScanProgress::TFrmScanProgress(QWidget* parent)
    : ProgressDialog(parent, QStringLiteral("FrmScanProgress"),
                     QStringLiteral("Last file found:")) {}

void TFrmScanProgress::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  startRefused_ = false;
  endedByStop_ = false;
  ResetForShow();
  ShowPhase(Caption("LabScanning"));
  // Without scanRequested equal to 1 no timer starts, so nothing is scanned until the dialog is
  // closed.
  if (TheConsoleState().scanRequested == 1) {
    Timer1_->start();
    Timer2_->start();
  }
}

bool TFrmScanProgress::MayClose() const {
  // Closing is allowed only once FinishScan or a refused start has set scanState back to 0.
  return TheConsoleState().scanState == 0;
}

void TFrmScanProgress::Timer1Timer() {
  // The picture stands still while paused.
  if (TheConsoleState().scanState == 1) AnimateChange();
}

void TFrmScanProgress::Timer2Timer() {
  // Stopped first, because this handler stays inside UserProgress's loop for the whole scan.
  Timer2_->stop();
  ShowPhase(Caption("LabScanning"));
  ConsoleState& state = TheConsoleState();
  if (state.scanStopped) {
    // Stop came before the scan started: nothing to start, nothing to show.
    FinishScan();
    return;
  }
  // The UTF-16 copies live until this handler returns, after the start call that reads their c_str
  // pointers.
  const std::u16string root = state.scanRoot.toStdU16String();
  const std::u16string volume = state.scanVolume.toStdU16String();
  const uint8_t started =
      state.scanNtfs
          ? ProcNtfs(root.c_str(), volume.c_str(), state.scanDeep ? 1 : 0,
                     state.scanUnformat ? 1 : 0)
          : ProcFat(root.c_str(), volume.c_str(), state.scanDeep ? 1 : 0);
  // A zero from ProcNtfs or ProcFat means the engine did not start a worker.
  if (!started) {
    // The main window tells the user why once the dialog is gone.
    startRefused_ = true;
    state.scanState = 0;
    state.scanStopped = false;
    accept();
    return;
  }
  // The clock starts only for a worker that really runs.
  StartClock();
  // Pause pressed before the worker existed holds the worker now.
  if (state.scanState == 2) PauseScanner(state.scanNtfs);
  UserProgress();
}

void TFrmScanProgress::UserProgress() {
  ConsoleState& state = TheConsoleState();
  XProcessBar1_->setValue(0);
  ShowPhase(Caption(state.scanUnformat ? "LabAnalyze" : "LabScanning"));
  char16_t nameBuffer[kUndelTextBuffer] = {};
  bool finished = false;
  while (!finished) {
    // Handing events out before and during each wait keeps Pause, Stop, the animation and painting
    // working while the loop runs.
    QCoreApplication::processEvents();
    WaitOnePollInterval();
    if (state.scanState == 2) continue;  // paused: the engine is not asked
    uint64_t position = 0, end = 0, files = 0, folders = 0;
    int32_t phase = 0;
    uint8_t done = 0;
    char16_t* name = nameBuffer;
    GetProgress(&position, &end, &files, &folders, &name, &phase, &done);
    // The loop ends only after this last reading is shown, so the final counts stay on screen.
    finished = done != 0;
    // Phase 2 swaps the caption to the second stage: indexing for an unformat scan, otherwise the
    // full scan.
    if (phase == 2) {
      ShowPhase(Caption(state.scanUnformat ? "LabIndex" : "LabFullscan"));
    }
    ShowReading(position, end, files, folders, nameBuffer);
  }
  FinishScan();
}

void TFrmScanProgress::FinishScan() {
  ConsoleState& state = TheConsoleState();
  XProcessBar1_->setValue(kBarMaximum);
  // The stop flag is set by btnStopClick, or was already set when Stop came before the worker
  // started.
  if (state.scanStopped) {
    endedByStop_ = true;
    ShowPhase(Caption("LabScanstop"));
    QCoreApplication::processEvents();
    emit scanStopped();
  } else {
    // Both buttons stay disabled while scanFinished is emitted, and are enabled again below for
    // the next show.
    btnP_->setEnabled(false);
    btnStop_->setEnabled(false);
    ShowPhase(Caption("LabBuildtree"));
    emit scanFinished();
  }
  btnP_->setEnabled(true);
  btnStop_->setEnabled(true);
  // Resetting both fields lets MayClose agree to close and gives the next scan a clean start.
  state.scanState = 0;
  state.scanStopped = false;
  accept();
}

void TFrmScanProgress::btnPClick() {
  ConsoleState& state = TheConsoleState();
  // SwitchPause gets the shared state and the pause and continue calls that fit this scanner type.
  SwitchPause(state.scanState, state.scanNtfs ? NtfsPause : FatPause,
              state.scanNtfs ? NtfsContinue : FatContinue);
}

void TFrmScanProgress::btnStopClick() {
  ConsoleState& state = TheConsoleState();
  // Stop only asks the worker to end; the loop still waits for the engine's done flag.
  if (state.scanState != 0) {
    StopScanner(state.scanNtfs);
    state.scanStopped = true;
    // A paused dialog polls again, so the loop sees the worker end.
    state.scanState = 1;
    EndPauseForStop();
  } else {
    // With no scan running, Stop just closes the dialog.
    reject();
  }
}
