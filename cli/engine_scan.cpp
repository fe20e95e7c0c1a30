#include "cli/engine_scan.h"

#include <time.h>

#include <chrono>

#include "cli/text.h"
#include "interfaces/undelcore.h"

namespace undel::cli {
namespace {

ScanProgressReading ReadProgress() {
  ScanProgressReading reading;
  EngineText lastName;
  int32_t phase = 0;
  uint8_t finished = 0;
  GetProgress(&reading.position, &reading.end, &reading.filesFound,
              &reading.foldersFound, lastName.slot(), &phase, &finished);
  reading.lastFoundName = WithoutControlCharacters(lastName.utf8());
  reading.phase = phase;
  reading.finished = finished != 0;
  return reading;
}

// How often the end of the scan is looked for. A scan of a large volume
// takes a fraction of a second: a long wait between looks would be a large
// part of the whole run, and a look costs microseconds.
constexpr long kFinishPollNanoseconds = 2'000'000;
// How often the progress line is drawn again.
constexpr std::chrono::milliseconds kProgressInterval{100};

// Waits up to one finish poll interval; a signal cuts the wait short, so a
// stop request is acted on at once.
void WaitOnePollInterval() {
  const timespec interval{0, kFinishPollNanoseconds};
  ::nanosleep(&interval, nullptr);
}

uint8_t StartScanner(FileSystem fileSystem, ScanKind kind,
                     const std::u16string& rootName,
                     const std::u16string& volumePath) {
  const uint8_t deep = kind == ScanKind::kQuick ? 0 : 1;
  if (fileSystem == FileSystem::kNtfs) {
    const uint8_t unformat = kind == ScanKind::kUnformat ? 1 : 0;
    return ProcNtfs(rootName.c_str(), volumePath.c_str(), deep, unformat);
  }
  // FAT has no unformat pass of its own: an unformat scan is a full scan.
  return ProcFat(rootName.c_str(), volumePath.c_str(), deep);
}

void StopScanner(FileSystem fileSystem) {
  if (fileSystem == FileSystem::kNtfs) {
    NtfsStop();
  } else {
    FatStop();
  }
}

}  // namespace

ScanOutcome RunScanner(FileSystem fileSystem, ScanKind kind,
                       const std::u16string& rootName,
                       const std::u16string& volumePath, const StopSignal& stop,
                       ProgressLine& progress) {
  ScanOutcome outcome;
  outcome.fileSystem = fileSystem;
  SetNtfs(fileSystem == FileSystem::kNtfs ? 1 : 0);
  outcome.started = StartScanner(fileSystem, kind, rootName, volumePath) != 0;
  if (!outcome.started) return outcome;
  bool stopSent = false;
  using Clock = std::chrono::steady_clock;
  Clock::time_point nextDraw = Clock::now();
  while (true) {
    if (stop.requested() && !stopSent) {
      // The stop export never waits; the worker ends at its next polling
      // point and the progress export then reports the end.
      StopScanner(fileSystem);
      stopSent = true;
    }
    const ScanProgressReading reading = ReadProgress();
    if (reading.finished) break;
    if (const Clock::time_point now = Clock::now(); now >= nextDraw) {
      progress.Show(reading, kind);
      nextDraw = now + kProgressInterval;
    }
    WaitOnePollInterval();
  }
  progress.Clear();
  outcome.stopped = stopSent;
  EngineText errorText;
  GetLastEngineError(&outcome.errorCode, errorText.slot());
  outcome.errorText = errorText.utf8();
  GetScanDamage(kScanDamageUnreadableSectors, &outcome.unreadableSectors);
  uint64_t flag = 0;
  GetScanDamage(kScanDamageBootChecksumMismatch, &flag);
  outcome.bootChecksumMismatch = flag != 0;
  GetScanDamage(kScanDamageBackupBootRegionUsed, &flag);
  outcome.backupBootRegionUsed = flag != 0;
  GetScanDamage(kScanDamageRecordsRead, &outcome.damage.recordsRead);
  GetScanDamage(kScanDamageUnreadableRecords,
                &outcome.damage.unreadableRecords);
  GetScanDamage(kScanDamageCorruptRecords, &outcome.damage.corruptRecords);
  EngineText field;
  uint64_t refused = 0;
  for (uint32_t index = 0;
       GetCorruptRecordField(index, field.slot(), &refused) != 0; ++index) {
    outcome.damage.corruptFields.emplace_back(field.utf8(), refused);
  }
  GetScanDamage(kScanDamageBrokenChains, &outcome.damage.brokenChains);
  GetScanDamage(kScanDamageLoopsCut, &outcome.damage.loopsCut);
  return outcome;
}

ScanOutcome ScanVolume(ScanKind kind, const std::u16string& rootName,
                       const std::u16string& volumePath, const StopSignal& stop,
                       ProgressLine& progress) {
  const ScanOutcome ntfs =
      RunScanner(FileSystem::kNtfs, kind, rootName, volumePath, stop, progress);
  if (ntfs.stopped || ntfs.errorCode != kNotNtfsCode) return ntfs;
  ScanOutcome fat =
      RunScanner(FileSystem::kFat, kind, rootName, volumePath, stop, progress);
  // Neither scanner knows the boot sector: the volume has no file system the
  // engine reads.
  if (fat.errorCode == kNotFatCode) {
    fat.fileSystem.reset();
  } else if (int32_t entryKind = 0; GetTreeEntryKind(&entryKind) == 1 &&
                                    entryKind == kExfatEntryKind) {
    // The FAT scanner found exFAT: its records are exFAT entries.
    fat.fileSystem = FileSystem::kExfat;
  }
  return fat;
}

}  // namespace undel::cli
