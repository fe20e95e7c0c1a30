#include "console/dialogs/RecoveryProgressDialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <string>

#include "console/dialogs/SaveReport.h"
#include "console/support/ConsoleState.h"
#include "console/support/DriverInfo.h"
#include "console/support/TextTable.h"
#include "interfaces/aidmate.h"
#include "interfaces/undelcore.h"

namespace {

void PauseSaver(bool ntfs) { ntfs ? NtfsSavePause() : FatSavePause(); }
void StopSaver(bool ntfs) { ntfs ? NtfsSaveStop() : FatSaveStop(); }

// The closing message of a recovery: `text` with `icon`, the files that
// did not come back whole under "Show Details" (selectable and copyable)
// when there are any, and "Open Folder" beside OK when files were written
// into `folder`, which then opens in the desktop's file manager.
void ShowRecoveryEnd(QWidget* owner, const QString& text,
                     QMessageBox::Icon icon, const SaveReport& report,
                     const QString& folder) {
  QMessageBox box(owner);
  box.setWindowTitle(Caption("LabMessagetitle"));
  box.setText(WithLineBreaks(text));
  box.setTextFormat(Qt::PlainText);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.setIcon(icon);
  if (!report.notComplete.isEmpty()) {
    box.setDetailedText(report.notComplete.join(QLatin1Char('\n')));
  }
  QPushButton* open = nullptr;
  if (report.written() > 0) {
    open = box.addButton(Caption("LabOpenFolder"), QMessageBox::ActionRole);
    open->setObjectName(QStringLiteral("btnOpenFolder"));
  }
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  if (const QString word = Caption("LabOk"); !word.isEmpty()) {
    ok->setText(word);
  }
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
  if (open != nullptr && box.clickedButton() == open) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  }
}

}  // namespace

TFrmRecoveryProgress::TFrmRecoveryProgress(QWidget* parent)
    : ProgressDialog(parent, QStringLiteral("FrmRecoveryProgress"),
                     QStringLiteral("Save file:")) {
  // A save has one phase: the label stays hidden.
  LabLevel_->hide();
}

void TFrmRecoveryProgress::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ResetForShow();
  ShowPhase(Caption("LabScanning"));
  if (TheConsoleState().scanRequested == 1) {
    Timer1_->start();
    Timer2_->start();
  }
}

bool TFrmRecoveryProgress::MayClose() const {
  // After Stop saveState is 0 while the worker still winds down: the
  // dialog waits for its end, and for its start timer, which would
  // otherwise start a save behind a closed dialog.
  return !polling_ && !Timer2_->isActive() && TheConsoleState().saveState == 0;
}

void TFrmRecoveryProgress::Timer1Timer() {
  // The picture stands still while paused and after Stop.
  if (TheConsoleState().saveState == 1) AnimateChange();
}

void TFrmRecoveryProgress::Timer2Timer() {
  Timer2_->stop();
  ShowPhase(Caption("LabScanning"));
  ConsoleState& state = TheConsoleState();
  run_ = Run{};
  if (state.saveStopped) {
    // Stop came before the save started: nothing was written.
    FinishRecovery();
    return;
  }
  run_.started = StartSave();
  if (!run_.started) {
    FinishRecovery();
    return;
  }
  StartClock();
  // Pause pressed before the worker existed holds the worker now.
  if (state.saveState == 2) PauseSaver(state.scanNtfs);
  UserProgress();
}

bool TFrmRecoveryProgress::StartSave() {
  const ConsoleState& state = TheConsoleState();
  const std::u16string target = state.targetFolder.toStdU16String();
  if (state.saveSingle) {
    // Live files go too when the views show them.
    const bool liveFiles = !state.onlyDeleted;
    return SaveMenuFile(target.c_str(), state.menuNode, liveFiles ? 1 : 0) != 0;
  }
  if (state.saveMode == 2) {
    return SaveDeleteFile1(target.c_str(), state.searchList, kSearchTickColumn,
                           kSearchPathColumn, kSearchSpareColumn,
                           kSearchNodeColumn, kSearchTickValue) != 0;
  }
  return SaveDeleteFile(target.c_str()) != 0;
}

void TFrmRecoveryProgress::UserProgress() {
  XProcessBar1_->setValue(0);
  polling_ = true;
  char16_t nameBuffer[kUndelTextBuffer] = {};
  bool finished = false;
  while (!finished) {
    QCoreApplication::processEvents();
    WaitOnePollInterval();
    // Asked also while paused: the counts stay true, and the end of a
    // worker stopped while paused is seen.
    uint64_t position = 0, end = 0, files = 0, folders = 0;
    uint8_t done = 0;
    char16_t* name = nameBuffer;
    GetProgressSave(&position, &end, &files, &folders, &name, &done);
    finished = done != 0;
    run_.filesSaved = files;
    run_.foldersCreated = folders;
    ShowReading(position, end, files, folders, nameBuffer);
  }
  polling_ = false;
  FinishRecovery();
}

void TFrmRecoveryProgress::FinishRecovery() {
  ConsoleState& state = TheConsoleState();
  XProcessBar1_->setValue(kBarMaximum);
  state.saveState = 0;
  run_.stopped = state.saveStopped;
  const QString title = Caption("LabMessagetitle");
  // The engine says what became of every file the save reached; a file
  // below a folder that could not be made is reached and failed.
  const SaveReport report = run_.started ? ReadSaveReport() : SaveReport{};
  run_.complete = report.complete;
  run_.reused = report.reused;
  run_.unreadable = report.unreadable;
  run_.failed = report.failed;
  if (run_.stopped) {
    ShowRecoveryEnd(this, Caption("LabRestorestop"), QMessageBox::Critical,
                    report, state.targetFolder);
  } else if (!run_.started) {
    // The engine did not take the request: its reason, when it gave one.
    const EngineError error = LastEngineError();
    if (error.code != 0 && !error.text.isEmpty()) {
      g_AidmateDLL_MessageBox(this, error.text, title, kMbOk | kMbIconWarning);
    }
  } else if (!report.allComplete()) {
    ShowRecoveryEnd(this, SaveReportText(report), QMessageBox::Warning, report,
                    state.targetFolder);
  } else {
    ShowRecoveryEnd(this, Caption("LabRestoreok"), QMessageBox::Information,
                    report, state.targetFolder);
  }
  state.saveStopped = false;
  accept();
}

void TFrmRecoveryProgress::btnPClick() {
  ConsoleState& state = TheConsoleState();
  SwitchPause(state.saveState, state.scanNtfs ? NtfsSavePause : FatSavePause,
              state.scanNtfs ? NtfsSaveContinue : FatSaveContinue);
}

void TFrmRecoveryProgress::btnStopClick() {
  ConsoleState& state = TheConsoleState();
  if (state.saveState != 0) {
    StopSaver(state.scanNtfs);
    state.saveStopped = true;
    // The animation stops; the poll loop goes on until the worker ends.
    state.saveState = 0;
    EndPauseForStop();
  } else {
    reject();
  }
}
