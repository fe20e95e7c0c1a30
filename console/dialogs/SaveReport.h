// What the engine's last save did with each file it reached, read through
// GetSavedFile and GetSaveOutcome: the count of each outcome and the files
// that did not come back whole, for the recovery dialog's closing message.
#ifndef UNDELEX_CONSOLE_DIALOGS_SAVEREPORT_H_
#define UNDELEX_CONSOLE_DIALOGS_SAVEREPORT_H_

#include <QString>
#include <QStringList>
#include <cstdint>

struct SaveReport {
  uint64_t complete = 0;
  uint64_t reused = 0;      // written; some clusters now belong to others
  uint64_t unreadable = 0;  // written with unreadable parts
  uint64_t failed = 0;      // not written
  // One line per file that is not complete: its path in the results, then
  // what happened to it, in the words of the text table.
  QStringList notComplete;

  uint64_t reached() const { return complete + reused + unreadable + failed; }
  // Files that are in the target folder now, whole or not.
  uint64_t written() const { return complete + reused + unreadable; }
  bool allComplete() const { return reached() == complete; }
};

// Reads the report of the active scanner's last save. Call once the save
// worker has ended.
SaveReport ReadSaveReport();

// The closing message's text for a report with files that are not
// complete (LabRestoreReport with the four counts).
QString SaveReportText(const SaveReport& report);

#endif  // UNDELEX_CONSOLE_DIALOGS_SAVEREPORT_H_
