// TfrmMain's side of a scan: the three scan buttons with their prompts, the
// scan start that picks the scanner and opens the scan dialog, and what the
// main window shows when the dialog ends.
#include <QPushButton>

#include "console/dialogs/ScanProgressDialog.h"
#include "console/lists/DriveList.h"
#include "console/pages/DrivePage.h"
#include "console/pages/ResultPage.h"
#include "console/support/ConsoleState.h"
#include "console/support/DriverInfo.h"
#include "console/support/EngineFilter.h"
#include "console/support/RescueMaps.h"
#include "console/support/TextTable.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "interfaces/undelcore.h"

namespace {

void ShowMessage(QWidget* owner, const QString& text, int flags) {
  g_AidmateDLL_MessageBox(owner, text, Caption("LabMessagetitle"), flags);
}

}  // namespace

void TfrmMain::btnQuickscanClick() {
  ScanButtonClick("LabQuickscaninfo", false, false);
}

void TfrmMain::btnFullscanClick() {
  ScanButtonClick("LabFullscaninfo", true, false);
}

void TfrmMain::btnUnformatClick() {
  ScanButtonClick("LabUnformatinfo", true, true);
}

void TfrmMain::ScanButtonClick(const char* prompt, bool deep, bool unformat) {
  TheConsoleState().scanRequested = 1;
  if (drivePage_->SelectedCaption().isEmpty()) {
    ShowMessage(this, Caption("LabSelectdriver"), kMbOk | kMbIconInformation);
    drivePage_->driveList()->setFocus();
    return;
  }
  const int answer =
      g_AidmateDLL_MessageBox(this, Caption(prompt), Caption("LabMessagetitle"),
                              kMbYesNo | kMbIconQuestion);
  if (answer == kIdYes) StartScan(deep, unformat);
}

void TfrmMain::StartScan(bool deep, bool unformat) {
  ConsoleState& state = TheConsoleState();
  // Whether the user may read the device shows in the engine's error when
  // the scan cannot open it (ReportScanEnd).
  CheckAdmin();
  state.scanState = 1;
  state.scanStopped = false;
  SetEngineLimit(SetMaxModifyfile, state.maxModified);
  SetEngineLimit(SetMinModifyfile, state.minModified);
  SetEngineLimit(SetMaxCreatefile, state.maxCreated);
  SetEngineLimit(SetMinCreatefile, state.minCreated);
  SetEngineLimit(SetMinFilesize, state.minFileSize);
  SetEngineLimit(SetMaxFilesize, state.maxFileSize);
  SetEngineMasks(state.maskText);

  const QString caption = drivePage_->SelectedCaption();
  const std::optional<DriverInfo> info =
      QueryDriverInfo(drivePage_->SelectedVolumePath());
  if (!info) {
    state.scanState = 0;
    ShowMessage(this, Caption("LabUnknowtype"), kMbOk | kMbIconInformation);
    return;
  }
  // A mount point's name ends in "/"; a device or image path does not.
  QString volume = info->volumeName;
  if (volume.size() > 1 && volume.endsWith(QLatin1Char('/'))) volume.chop(1);
  state.scanUnformat = unformat;
  if (info->fileSystem == QLatin1String("NTFS")) {
    state.scanNtfs = true;
    SetNtfs(1);
  } else if (info->fileSystem == QLatin1String("FAT") ||
             info->fileSystem == QLatin1String("FAT32") ||
             info->fileSystem == QLatin1String("exFAT")) {
    // The FAT scanner reads exFAT volumes too.
    state.scanNtfs = false;
    SetNtfs(0);
  } else {
    state.scanState = 0;
    ShowMessage(this, Caption("LabUnknowtype"), kMbOk | kMbIconInformation);
    return;
  }
  // The selected source's rescue map, or none: a map chosen for another
  // source must not stay in the engine.
  if (const std::optional<QString> refused = RescueMaps::Apply(
          volume, drivePage_->RescueMapFor(drivePage_->SelectedVolumePath()))) {
    state.scanState = 0;
    ShowMessage(this, *refused, kMbOk | kMbIconError);
    return;
  }
  state.scanRoot = caption;
  state.scanVolume = volume;
  state.scanDeep = deep;
  Initscan();
  TFrmScanProgress* dialog = dialogs_.scan;
  if (dialog == nullptr) return;
  dialog->exec();
  ReportScanEnd();
}

void TfrmMain::ReportScanEnd() {
  const TFrmScanProgress* dialog = dialogs_.scan;
  if (dialog->StartRefused()) {
    // The engine would not start a worker: say why rather than leave the
    // user with a dialog that did nothing.
    const EngineError error = LastEngineError();
    QString text = EngineErrorMessage(error);
    if (error.code == 0 || text.isEmpty()) text = Caption("LabScanfail");
    if (text.isEmpty()) text = QStringLiteral("Unknow Error!");
    ShowMessage(this, text, kMbOk | kMbIconError);
    return;
  }
  if (dialog->EndedByStop()) return;
  ResultNode* first = nullptr;
  const bool found = GetTreeFirst(&first) && first != nullptr;
  const EngineError error = LastEngineError();
  QString text;
  // An empty tree after a failed scan: the engine knows why. A scan that
  // failed part way (the source went away) keeps what it found, and the
  // user is told why the list may be short: the engine's own codes
  // (1000 and up; smaller ones are errno values a scan may leave behind
  // and go on) are recorded only when a scan failed.
  constexpr int32_t kFirstEngineCode = 1000;
  if (error.code != 0 && (!found || error.code >= kFirstEngineCode)) {
    text = EngineErrorMessage(error);
  }
  uint64_t unreadable = 0;
  GetScanDamage(kScanDamageUnreadableSectors, &unreadable);
  if (unreadable != 0) {
    if (!text.isEmpty()) text += QStringLiteral("#13#10#13#10");
    text += Caption("LabUnreadableSectors").arg(unreadable);
  }
  // Records and chains the scan had to pass over: said once, with the
  // counts, so that a short list is not taken for the whole truth.
  uint64_t unreadableRecords = 0, corruptRecords = 0, brokenChains = 0,
           loopsCut = 0;
  GetScanDamage(kScanDamageUnreadableRecords, &unreadableRecords);
  GetScanDamage(kScanDamageCorruptRecords, &corruptRecords);
  GetScanDamage(kScanDamageBrokenChains, &brokenChains);
  GetScanDamage(kScanDamageLoopsCut, &loopsCut);
  if (unreadableRecords + corruptRecords + brokenChains + loopsCut != 0) {
    if (!text.isEmpty()) text += QStringLiteral("#13#10#13#10");
    text += Caption("LabScanDamage")
                .arg(unreadableRecords)
                .arg(corruptRecords)
                .arg(brokenChains)
                .arg(loopsCut);
  }
  if (!text.isEmpty()) {
    ShowMessage(this, text, kMbOk | (found ? kMbIconWarning : kMbIconError));
    return;
  }
  // A Quick Scan that found nothing deleted (a volume formatted since)
  // would leave an empty page: the user is pointed at the deeper scans.
  if (!TheConsoleState().scanDeep && !resultPage_->HoldsDeletedItems()) {
    ShowMessage(this, Caption("LabNothingFound"), kMbOk | kMbIconInformation);
  }
}

void TfrmMain::ShowScanStopped() { resultPage_->ClearResults(); }

void TfrmMain::ShowScanResults() {
  drivePage_->hide();
  resultPage_->ShowScanResults();
}
