/*
 * Walks the engine's list of saved files by index until GetSavedFile gives zero, asks each file's
 * outcome, and counts the four outcomes. Every file that is not complete also gets one line with
 * its path in the results and the captioned reason. SaveReportText then puts the four counts into
 * the LabRestoreReport caption.
 */
#include "console/dialogs/SaveReport.h"

#include <vector>

#include "console/lists/ListRows.h"
#include "console/support/TextTable.h"
#include "interfaces/undelcore.h"

namespace {

// The node's path below the tree's top level (the scanned volume's root is
// not part of it), as the result page shows it.
QString ListedPath(const ResultNode* node) {
  std::vector<const ResultNode*> chain;
  // The walk stops at the node without a parent, so the top level never joins the chain. For root
  // → A → b.txt the chain is [b.txt, A], which reverses to "A/b.txt".
  for (const ResultNode* at = node; at != nullptr && at->parent != nullptr;
       at = at->parent) {
    chain.push_back(at);
  }
  QStringList parts;
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    parts.append(FoundItemName(**at));
  }
  return parts.join(QLatin1Char('/'));
}

}  // namespace

SaveReport ReadSaveReport() {
  SaveReport report;
  ResultNode* file = nullptr;
  // The index counts up from 0, and the first zero from GetSavedFile ends the report; file is
  // overwritten on each step.
  for (uint64_t index = 0; GetSavedFile(index, &file) != 0; ++index) {
    // If GetSaveOutcome leaves this value as it is, the switch's default counts the file as
    // failed.
    int32_t outcome = kSaveNotTried;
    uint64_t unreadableBytes = 0;
    char16_t reasonBuffer[kUndelTextBuffer] = {};
    char16_t* reason = reasonBuffer;
    GetSaveOutcome(file, &outcome, &unreadableBytes, &reason);
    QString what;
    switch (outcome) {
      case kSaveComplete:
        ++report.complete;
        // continue skips the line below, so complete files are counted but never listed.
        continue;
      case kSaveReused:
        ++report.reused;
        what = Caption("LabReportReused");
        break;
      case kSaveUnreadable:
        ++report.unreadable;
        what = Caption("LabReportUnreadable").arg(unreadableBytes);
        break;
      // Catches kSaveNotTried and any value the cases above do not name.
      default:
        ++report.failed;
        what = Caption("LabReportFailed").arg(QString::fromUtf16(reasonBuffer));
        break;
    }
    report.notComplete.append(ListedPath(file) + QStringLiteral(": ") + what);
  }
  return report;
}

QString SaveReportText(const SaveReport& report) {
  return Caption("LabRestoreReport")
      .arg(report.complete)
      .arg(report.reused)
      .arg(report.unreadable)
      .arg(report.failed);
}
