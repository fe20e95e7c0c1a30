/*
 * Builds the console's text table: one hidden QLabel per kTextTable row, named by its label and
 * captioned with its text, and kept in a hash for lookup by name. The first TFrmInfo constructed
 * registers itself in a function-local static that FrmInfo and Caption read. It clears that static
 * on destruction only if it is still the registered one. GetGoodStr maps quality numbers 0..4 to
 * label names, GetnGood passes straight to the display layer's quality rule, and WithLineBreaks
 * turns the table's #13#10 markers into newlines.
 */
#include "console/support/TextTable.h"

#include <QHash>
#include <QLabel>
#include <array>

#include "display/item_format.h"

namespace {

// One row of the table: label becomes the QLabel's object name and caption its starting text, so
// later replacements of the text keep the same lookup name.
struct TableEntry {
  const char* label;
  const char* caption;  // UTF-8, exactly as the console shows it
};

// Every text of the console, by label name. "#13#10" stands for a line
// break wherever a caption is turned into a hint or a message.
constexpr TableEntry kTextTable[] = {
    {"LabCancel", "Cancel"},
    {"LabMessagetitle", "Attention"},
    {"LabNo", "No"},
    {"LabOk", "OK"},
    {"LabQuickscaninfo", "Are you sure you want to run Quick Scan?"},
    {"LabYes", "Yes"},
    {"LabSelectdriver", "Please select a drive to scan!"},
    {"LabUnknowtype", "Unknown partition type! Scan cannot continue!"},
    {"LabScanning", "Scanning…"},
    {"LabFullscan", "Full-scanning…"},
    {"LabBuildtree", "Creating directory tree…"},
    {"LabSelectfolder", "Select the folder to recover the files into"},
    {"LabCurrentDriver",
     "Do not recover files to the current drive, or the data to "
     "recover may be damaged. #13#10#13#10For example, if the drive "
     "you scan is drive C:, do not recover the data back to any "
     "directory in drive C:.#13#10If your system has only one "
     "drive, please recover the data to a removable drive!"},
    {"LabLowVolume",
     "Not enough free space in the target folder for the files to recover! "
     "Choose a folder on a drive with more free space, or tick fewer "
     "files."},
    {"LabRestoreok", "File recovery is complete!"},
    {"LabRestorestop", "File recovery was aborted by the user!"},
    {"LabRestorefail",
     "File recovery is complete, but some files could not be written! "
     "Files not written: %1"},
    {"LabRestoreReport",
     "File recovery is finished, but not every file came back whole.#13#10"
     "Complete: %1#13#10"
     "Probably damaged (some of their clusters now belong to other files): "
     "%2#13#10"
     "With parts that could not be read (zeros stand in for them): %3#13#10"
     "Not written: %4#13#10"
     "The details list the files that are not complete."},
    {"LabReportReused",
     "probably damaged: some of its clusters now belong to other files"},
    {"LabReportUnreadable",
     "%1 bytes could not be read (zeros stand in for them)"},
    {"LabReportFailed", "not written: %1"},
    {"LabUnreadableSectors",
     "%1 sectors of the volume could not be read. Files and folders that "
     "lay there may be missing from the list or incomplete."},
    {"LabScanDamage",
     "The scan met damaged structures on the volume: %1 file records could "
     "not be read, %2 were corrupt, %3 cluster chains ended early and %4 "
     "loops were cut. Files and folders that lay there may be missing from "
     "the list or incomplete."},
    {"LabPreview", "Preview"},
    {"LabPreviewFailed",
     "The file cannot be read as a recovery would write it (error %1); a "
     "recovery of it would fail."},
    {"LabOpenMap", "Open Rescue Map…"},
    {"LabRescueMap", "Rescue map: %1"},
    {"LabVerygood", "Very good"},
    {"LabPool", "Poor"},
    {"LabGood", "Good"},
    {"LabBad", "Bad"},
    {"LabNa", "N/A"},
    {"LabAdmin",
     "This program needs administrative privileges to run properly!"},
    {"LabFullscaninfo", "Are you sure you want to run Full Scan?"},
    {"LabBack",
     "Are you sure you want to go back to the scan results? The list of "
     "files found by Find will be discarded."},
    {"LabScanstop", "Scan was aborted by the user!"},
    {"LabEndapp", "Are you sure you want to exit?"},
    {"LabCustom", "Custom"},
    {"LabOfficefile", "Office Documents"},
    {"LabPdffile", "PDF Documents"},
    {"LabPicfile", "Picture Files"},
    {"LabAudiofile", "Audio files"},
    {"LabVideofile", "Video Files"},
    {"LabCompressfile", "Compressed Files"},
    {"LabTextfile", "Text Files"},
    {"LabHyperfile", "Hypertext Files"},
    {"LabMoviefile", "Movie Files"},
    {"LabRegfile", "Registration Files"},
    {"LabExefile", "Executable Files"},
    {"LabMirrorfile", "Image Files"},
    {"LabPause", "Pause"},
    {"LabContinue", "Continue"},
    {"LabUnformatinfo", "Are you sure you want to run Unformatting Scan?"},
    {"LabQuickhit",
     "To get back deleted files, please first use Quick Scan, which "
     "can find#13#10almost all deleted files quickly (recommended)."},
    {"LabFullhit",
     "If you cannot find the files you are interested in with Quick "
     "Scan, please use Full Scan.#13#10Full Scan can find all "
     "recoverable files on a drive (including those before the "
     "drive was formatted).#13#10However, Full Scan takes a rather "
     "long time."},
    {"LabUnformathit",
     "To get back the files originally on a drive after the drive "
     "has been formatted, please select Unformatting "
     "Scan.#13#10Unformatting Scan skips the current file system "
     "and retrieves the original file and directory structure as "
     "much as possible#13#10to make it easier for you to look for "
     "lost files. (You are recommended#13#10to use this function "
     "right after format is complete.)"},
    {"LabPath", "File path"},
    {"LabFilename", "File Name"},
    {"LabCreatedate", "Date Created"},
    {"LabFirstcluster", "First Cluster"},
    {"LabModifydate", "Date Modified"},
    {"LabFilestatue", "State"},
    {"LabFilesize", "Size"},
    {"LabAnalyze", "Analyzing drive…"},
    {"LabIndex", "Building index…"},
    {"LabUnformating", "Unformatting…"},
    {"LabTitle", "Data Recovery"},
    {"LabDescript",
     "Corvane Data Recovery Software is a secure, simple, fastest "
     "Partition Recovery Utility for Windows File System. It helps "
     "you to search, locate and recover your lost or deleted files, "
     "folder, images etc."},
    {"LabPartition", "Disk"},
    {"LabCapacity", "Capacity"},
    {"LabFree", "Free Space"},
    {"LabFormat", "Format"},
    {"LabBack1",
     "Are you sure you want to return to the main interface? If so, "
     "none of the scanning results will be saved."},
    {"LabScanfail", "The scan could not be started!"},
    {"LabNothingTicked",
     "No file or folder is ticked. Tick the files and folders to recover "
     "first: click the box in front of a name, or select it and press "
     "Space."},
    {"LabNothingFound",
     "Quick Scan found no deleted files on this drive. If the drive was "
     "formatted, try Unformatting Scan; Full Scan searches the whole "
     "drive."},
    {"LabPaused", "Paused"},
    {"LabElapsed", "Elapsed: %1"},
    {"LabTimeLeft", "about %1 left"},
    {"LabOpenFolder", "Open Folder"},
    {"LabNoRights",
     "Drives can only be read with administrator rights. Disk images you "
     "can read work without them."},
    {"LabRestartAdmin", "Restart as Administrator"},
};

// Returns a reference so the constructor and destructor can set the registered table and FrmInfo
// can read it. It is null until the first TFrmInfo is built.
TFrmInfo*& TheTable() {
  static TFrmInfo* table = nullptr;
  return table;
}

// The quality words by quality number.
constexpr std::array<const char*, 5> kQualityLabels = {
    "LabNa", "LabBad", "LabPool", "LabGood", "LabVerygood"};

}  // namespace

TFrmInfo::TFrmInfo(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrmInfo"));
  for (const TableEntry& entry : kTextTable) {
    // Captions are decoded as UTF-8 so characters such as the ellipsis in the scanning texts
    // survive. The labels stay hidden and exist only to hold text that a language change can
    // replace.
    auto* label = new QLabel(QString::fromUtf8(entry.caption), this);
    label->setObjectName(QString::fromLatin1(entry.label));
    label->hide();
    // Keyed by the object name set just above. A repeated label name would replace the earlier
    // hash entry, while both labels stay children of the widget.
    labels_.insert(label->objectName(), label);
  }
  // The first table made is the one; a later one (a test's) only reads.
  if (TheTable() == nullptr) TheTable() = this;
}

TFrmInfo::~TFrmInfo() {
  // Only the registered table clears the pointer, so destroying a second table leaves FrmInfo
  // still answering the first.
  if (TheTable() == this) TheTable() = nullptr;
}

QString TFrmInfo::Text(const char* label) const {
  // An unknown name finds no label, and the result is an empty QString.
  const QLabel* found = labels_.value(QString::fromLatin1(label), nullptr);
  return found != nullptr ? found->text() : QString();
}

QString TFrmInfo::GetGoodStr(int quality) const {
  // Out-of-range numbers, for example -1 or 5, fall back to the N/A word.
  if (quality < 0 || quality >= static_cast<int>(kQualityLabels.size())) {
    return Text("LabNa");
  }
  // In range, the number indexes kQualityLabels directly: quality 3 reads LabGood and quality 2
  // reads LabPool.
  return Text(kQualityLabels[static_cast<size_t>(quality)]);
}

int TFrmInfo::GetnGood(bool isDirectory, uint64_t freeClusters,
                       uint64_t totalClusters) {
  // Static and independent of the captions, so it works with no table built. The number it returns
  // is meant for GetGoodStr.
  return undel::display::Quality(isDirectory, freeClusters, totalClusters);
}

// Null before the first TFrmInfo exists and after the registered one is destroyed.
TFrmInfo* FrmInfo() { return TheTable(); }

QString Caption(const char* label) {
  const TFrmInfo* table = FrmInfo();
  // With no table, every caption is an empty string instead of a null dereference. Callers that
  // run before CreateConsole or after DestroyConsole therefore get empty text.
  return table != nullptr ? table->Text(label) : QString();
}

QString WithLineBreaks(const QString& text) {
  QString result = text;
  // Qt on Linux breaks lines at "\n"; a carriage return would show as a
  // stray glyph in some widgets.
  result.replace(QStringLiteral("#13#10"), QStringLiteral("\n"),
                 Qt::CaseInsensitive);
  return result;
}
