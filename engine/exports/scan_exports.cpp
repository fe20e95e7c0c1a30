// The exported functions: the one place where engine results become C
// values. No exception leaves an export.
#include <cstring>
#include <exception>
#include <new>

#include "engine/engine.h"
#include "engine/exports/export_guard.h"
#include "engine/text.h"
#include "engine/ticks.h"
#include "interfaces/undelcore.h"

using undel::Engine;
using undel::Guarded;
using undel::Scanner;
using undel::TheEngine;

namespace {

// The entry kind of the active scanner's tree.
int32_t ActiveEntryKind() { return TheEngine().Active().results().entryKind(); }

// Copies both caller texts into owned strings, so the request holds no pointer into the caller's
// memory once the export has returned.
undel::ScanRequest MakeRequest(const char16_t* rootName,
                               const char16_t* volumePath, uint8_t deepScan,
                               uint8_t unformatMode) {
  return undel::ScanRequest{std::u16string(undel::FromCaller(rootName)),
                            std::u16string(undel::FromCaller(volumePath)),
                            deepScan, unformatMode};
}

}  // namespace

extern "C" {

// ---- Engine selection, scan start and control -------------------------------

uint8_t SetNtfs(uint8_t isNtfs) {
  // Always reports success; the byte is handed on as given, so any non-zero value counts the same
  // as 1 only if the engine treats it as a truth value.
  TheEngine().SetActiveIsNtfs(isNtfs);
  return 1;
}

// Returns the engine's answer to the start request: 1 only when the scan was accepted, 0 when it
// was refused or an exception was thrown.
uint8_t ProcNtfs(const char16_t* rootName, const char16_t* volumePath,
                 uint8_t deepScan, uint8_t unformatMode) {
  return Guarded([&] {
    return TheEngine().StartNtfsScan(
        MakeRequest(rootName, volumePath, deepScan, unformatMode));
  });
}

// The unformat mode is fixed at 0 here: a FAT scan never runs in that mode, whatever the caller
// wants.
uint8_t ProcFat(const char16_t* rootName, const char16_t* volumePath,
                uint8_t deepScan) {
  return Guarded([&] {
    return TheEngine().StartFatScan(
        MakeRequest(rootName, volumePath, deepScan, 0));
  });
}

// Reports 1 even when clearing threw: the caller gets no failure from this export.
uint8_t ClearRecovery(void) {
  Guarded([] {
    TheEngine().ClearResults();
    return true;
  });
  return 1;
}

uint8_t NtfsPause(void) {
  TheEngine().ntfsScanner().PauseScan();
  return 1;  // the NTFS scan pause reports success in every case
}
uint8_t NtfsContinue(void) {
  TheEngine().ntfsScanner().ContinueScan();
  return 1;
}
// From here on, each control passes the scanner's own truth value back unchanged.
uint8_t NtfsStop(void) { return TheEngine().ntfsScanner().StopScan(); }
uint8_t FatPause(void) { return TheEngine().fatScanner().PauseScan(); }
uint8_t FatContinue(void) { return TheEngine().fatScanner().ContinueScan(); }
uint8_t FatStop(void) { return TheEngine().fatScanner().StopScan(); }

uint8_t NtfsSavePause(void) { return TheEngine().ntfsScanner().PauseSave(); }
uint8_t NtfsSaveContinue(void) {
  return TheEngine().ntfsScanner().ContinueSave();
}
uint8_t NtfsSaveStop(void) { return TheEngine().ntfsScanner().StopSave(); }
uint8_t FatSavePause(void) { return TheEngine().fatScanner().PauseSave(); }
uint8_t FatSaveContinue(void) {
  return TheEngine().fatScanner().ContinueSave();
}
uint8_t FatSaveStop(void) { return TheEngine().fatScanner().StopSave(); }

// The second names of the save controls are the same functions.
uint8_t NtfsSavePause1(void) __attribute__((alias("NtfsSavePause")));
// An alias is the same symbol as its target, which must be defined in this translation unit;
// extern "C" keeps the unmangled names that the alias strings refer to.
uint8_t NtfsSaveContinue1(void) __attribute__((alias("NtfsSaveContinue")));
uint8_t NtfsSaveStop1(void) __attribute__((alias("NtfsSaveStop")));
uint8_t FatSavePause1(void) __attribute__((alias("FatSavePause")));
uint8_t FatSaveContinue1(void) __attribute__((alias("FatSaveContinue")));
uint8_t FatSaveStop1(void) __attribute__((alias("FatSaveStop")));

// Takes one progress snapshot, so all the values come from the same moment. Each non-null
// out-pointer is filled and null ones are skipped. Always returns 1; if an exception is thrown,
// any output not yet written keeps the caller's old value.
uint8_t GetProgress(uint64_t* position, uint64_t* end, uint64_t* filesFound,
                    uint64_t* foldersFound, char16_t** lastFoundName,
                    int32_t* phase, uint8_t* finished) {
  Guarded([&] {
    const undel::ScanProgress progress =
        TheEngine().Active().ReadScanProgress();
    if (position) *position = progress.position;
    if (end) *end = progress.end;
    if (filesFound) *filesFound = progress.filesFound;
    if (foldersFound) *foldersFound = progress.foldersFound;
    undel::CopyToCaller(progress.lastFoundName, lastFoundName);
    if (phase) *phase = progress.phase;
    if (finished) *finished = progress.finished ? 1 : 0;
    return true;
  });
  return 1;
}

uint8_t GetProgressSave(uint64_t* position, uint64_t* end, uint64_t* filesSaved,
                        uint64_t* foldersCreated, char16_t** itemName,
                        uint8_t* finished) {
  Guarded([&] {
    const undel::SaveProgress progress =
        TheEngine().Active().ReadSaveProgress();
    if (position) *position = progress.position;
    if (end) *end = progress.end;
    if (filesSaved) *filesSaved = progress.filesSaved;
    if (foldersCreated) *foldersCreated = progress.foldersCreated;
    undel::CopyToCaller(progress.itemName, itemName);
    if (finished) *finished = progress.finished ? 1 : 0;
    return true;
  });
  return 1;
}

// Reads the error record as one snapshot, so the code and its text belong together.
uint8_t GetLastEngineError(int32_t* code, char16_t** text) {
  Guarded([&] {
    const undel::ErrorRecord::Snapshot error = TheEngine().errors().Read();
    if (code) *code = error.code;
    undel::CopyToCaller(undel::FromUtf8(error.text), text);
    return true;
  });
  return 1;
}

// The result lives outside the guard, so count is written even after an exception, as 0. The
// return then tells the cases apart: 1 only when the active scanner knows this damage kind.
uint8_t GetScanDamage(int32_t kind, uint64_t* count) {
  uint64_t value = 0;
  bool known = false;
  Guarded([&] {
    const std::optional<uint64_t> counted =
        TheEngine().Active().DamageCount(kind);
    known = counted.has_value();
    value = counted.value_or(0);
    return true;
  });
  if (count) *count = value;
  return known ? 1 : 0;
}

// The name and count are copied out of the guard into locals; only a found index reaches the
// caller's outputs, and an index past the end leaves them untouched and returns 0.
uint8_t GetCorruptRecordField(uint32_t index, char16_t** field,
                              uint64_t* count) {
  std::u16string name;
  uint64_t records = 0;
  const bool found = Guarded([&] {
    const auto fields = TheEngine().Active().CorruptFields();
    if (index >= fields.size()) return false;
    // Field names are the engine's own ASCII words.
    const std::string& ascii = fields[index].first;
    // Widens each byte to one UTF-16 unit, so "lcn" becomes u"lcn"; this is only correct for ASCII
    // text.
    name.assign(ascii.begin(), ascii.end());
    records = fields[index].second;
    return true;
  });
  if (!found) return 0;
  undel::CopyToCaller(name, field);
  if (count) *count = records;
  return 1;
}

// Has no effect beyond returning 1.
uint8_t TestAA(void) { return 1; }

// ---- Result tree
// -----------------------------------------------------------------

uint8_t GetTreeFirst(ResultNode** firstRoot) {
  const ResultTree& tree = TheEngine().Active().results().tree();
  // An empty tree gives a null root and 0, even if the stored root pointer is not null.
  if (firstRoot) *firstRoot = tree.nodeCount != 0 ? tree.firstRoot : nullptr;
  return tree.nodeCount != 0 ? 1 : 0;
}

uint8_t GetTreeEntryKind(int32_t* entryKind) {
  if (entryKind) *entryKind = ActiveEntryKind();
  return 1;
}

uint8_t GetDictionaryName(void* entry, char16_t** name) {
  // The entry is read as the active tree's kind, so it must come from that tree.
  undel::CopyToCaller(undel::DisplayName(entry, ActiveEntryKind()), name);
  return 1;
}

uint8_t GetpFileAttr(void* entry, void** rawMetadata, ExtentList** extents,
                     uint64_t* freeClusters, uint64_t* totalClusters,
                     uint64_t* firstCluster) {
  // A null entry returns 1 and writes none of the outputs.
  if (entry == nullptr) return 1;
  ExtentList* list;
  void* metadata;
  bool emptyData = false;
  if (ActiveEntryKind() == kNtfsEntryKind) {
    auto* ntfs = static_cast<NtfsEntry*>(entry);
    list = &ntfs->extents;
    metadata = ntfs->fileNameInfo;
    emptyData = ntfs->extents.totalClusters == 0;
  } else if (ActiveEntryKind() == kExfatEntryKind) {
    // The entry's fields are decoded already: the entry is its metadata.
    auto* exfat = static_cast<ExfatEntry*>(entry);
    list = &exfat->extents;
    metadata = exfat;
    emptyData = exfat->extents.totalClusters == 0;
  } else {
    auto* fat = static_cast<FatEntry*>(entry);
    list = &fat->extents;
    // A FAT entry never marks its data empty, so its extent walk always runs.
    metadata = fat->dirEntry;
  }
  if (rawMetadata) *rawMetadata = metadata;
  if (extents) *extents = list;
  if (freeClusters) *freeClusters = list->freeClusters;
  if (totalClusters) *totalClusters = list->totalClusters;
  if (firstCluster) {
    // The first cluster that holds data: holes and data kept in a file
    // record have none (0).
    *firstCluster = 0;
    // Takes the start of the first real cluster run in list order: for the items [hole, run at
    // 500, run at 900] the result is 500. An empty NTFS or exFAT entry skips the walk and gives 0.
    for (const ExtentItem* item = emptyData ? nullptr : list->firstExtent;
         item != nullptr; item = item->next) {
      const Extent extent = *item->extent;  // a copy: the record is packed
      if (ExtentIsClusterRun(&extent)) {
        *firstCluster = extent.startCluster;
        break;
      }
    }
  }
  return 1;
}

uint8_t GetnSelect(ResultNode* node, uint8_t* tick) {
  // Both pointers must be non-null for anything to be written; the result is 1 either way.
  if (node && tick) *tick = node->tick;
  return 1;
}

uint8_t ClickNtfsNode(ResultNode* node, uint8_t state) {
  Guarded([&] {
    // Applies the tick rules of the active tree's kind, whatever the name says, and reports 1 even
    // if the click threw.
    undel::ClickTreeNode(node, state, undel::TickRulesFor(ActiveEntryKind()));
    return true;
  });
  return 1;
}

uint8_t ClickNode(ResultNode* node) {
  // Uses the same rules as ClickNtfsNode but takes no state argument.
  undel::ClickSingleNode(node, undel::TickRulesFor(ActiveEntryKind()));
  return 1;
}

}  // extern "C"
