// The recovery dialog (TFrmRecoveryProgress): starts the engine's save
// worker for the request ConsoleState describes (saveMode, saveSingle,
// targetFolder), polls its progress every 100 ms while the user interface
// stays alive, offers Pause/Continue and Stop, and ends with a message that
// says whether the recovery was complete or stopped, or counts the files
// that did not come back whole and lists them.
#ifndef UNDELEX_CONSOLE_DIALOGS_RECOVERYPROGRESSDIALOG_H_
#define UNDELEX_CONSOLE_DIALOGS_RECOVERYPROGRESSDIALOG_H_

#include <cstdint>

#include "console/dialogs/ProgressDialog.h"
#include "interfaces/records.h"

// How a recovery from the search page hands the search list to the engine:
// its tick column, folder path column, a spare column (not read), node
// column, and the tick that selects a row.
inline constexpr int32_t kSearchTickColumn = 8;
inline constexpr int32_t kSearchPathColumn = 0;
inline constexpr int32_t kSearchSpareColumn = 1;
inline constexpr int32_t kSearchNodeColumn = 9;
inline constexpr int32_t kSearchTickValue = kTicked;

class TFrmRecoveryProgress : public ProgressDialog {
  Q_OBJECT
 public:
  explicit TFrmRecoveryProgress(QWidget* parent = nullptr);  // FormCreate

  // What the last run of the dialog did.
  struct Run {
    bool started = false;     // the engine's save worker ran
    bool stopped = false;     // Stop ended it
    uint64_t filesSaved = 0;  // files the engine wrote
    uint64_t foldersCreated = 0;
    // The outcomes of the files the save reached (GetSaveOutcome).
    uint64_t complete = 0;
    uint64_t reused = 0;
    uint64_t unreadable = 0;
    uint64_t failed = 0;
  };
  const Run& LastRun() const { return run_; }

  void btnPClick() override;
  void btnStopClick() override;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  bool MayClose() const override;

 private:
  void Timer1Timer() override;
  void Timer2Timer() override;
  // Starts the save call that saveMode and saveSingle choose; true when
  // the engine started its worker.
  bool StartSave();
  void UserProgress();
  // The closing message, then the dialog closes.
  void FinishRecovery();

  Run run_;
  // The poll loop runs: the dialog waits for the worker's end, also after
  // Stop.
  bool polling_ = false;
};

#endif  // UNDELEX_CONSOLE_DIALOGS_RECOVERYPROGRESSDIALOG_H_
