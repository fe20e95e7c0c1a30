#include "cli/recover_save.h"

#include <fmt/format.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cli/text.h"
#include "interfaces/undelcore.h"

namespace undel::cli {
namespace {

struct SaveReading {
  uint64_t filesSaved = 0;
  uint64_t foldersCreated = 0;
  uint64_t timesNotSet = 0;
  std::string itemName;  // UTF-8, without control characters
  bool finished = false;
};

SaveReading ReadSaveProgress() {
  SaveReading reading;
  uint64_t position = 0;
  uint64_t end = 0;
  EngineText name;
  uint8_t finished = 0;
  GetProgressSave(&position, &end, &reading.filesSaved, &reading.foldersCreated,
                  name.slot(), &finished);
  GetTimesNotSet(&reading.timesNotSet);
  reading.itemName = WithoutControlCharacters(name.utf8());
  reading.finished = finished != 0;
  return reading;
}

// The save's progress on standard error while it is a terminal: files
// saved, folders created and the item being written, redrawn in place.
void ShowSaveProgress(const SaveReading& reading, bool& drawn) {
  if (::isatty(STDERR_FILENO) == 0) return;
  // At most 60 bytes of the name, never half of a UTF-8 sequence.
  size_t cut = std::min<size_t>(reading.itemName.size(), 60);
  while (cut > 0 && cut < reading.itemName.size() &&
         (static_cast<unsigned char>(reading.itemName[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  fmt::print(stderr, "\rRecovering: {} files, {} folders  {}\x1b[K",
             reading.filesSaved, reading.foldersCreated,
             reading.itemName.substr(0, cut));
  drawn = true;
}

// Polls the save worker every 2 ms until it ends (a save of a few files
// takes less than a longer wait) and draws its progress every 100 ms;
// Ctrl-C stops it. Returns whether a stop was sent.
bool WaitForSave(FileSystem fileSystem, const StopSignal& stop) {
  using Clock = std::chrono::steady_clock;
  bool stopSent = false;
  bool drawn = false;
  SaveReading reading;
  Clock::time_point nextDraw = Clock::now();
  while (!(reading = ReadSaveProgress()).finished) {
    if (const Clock::time_point now = Clock::now(); now >= nextDraw) {
      ShowSaveProgress(reading, drawn);
      nextDraw = now + std::chrono::milliseconds(100);
    }
    if (stop.requested() && !stopSent) {
      if (fileSystem == FileSystem::kNtfs) {
        NtfsSaveStop();
      } else {
        FatSaveStop();
      }
      stopSent = true;
    }
    const timespec interval{0, 2'000'000};
    ::nanosleep(&interval, nullptr);
  }
  if (drawn) fmt::print(stderr, "\r\x1b[K");
  return stopSent;
}

// Starts one save and waits for it; false when the engine refused it.
template <typename Start>
bool RunSave(Start&& start, FileSystem fileSystem, const StopSignal& stop,
             bool& stopped, SaveTotals& totals) {
  if (start() == 0) return false;
  stopped = WaitForSave(fileSystem, stop) || stopped;
  const SaveReading reading = ReadSaveProgress();
  totals.filesSaved += reading.filesSaved;
  totals.foldersCreated += reading.foldersCreated;
  totals.timesNotSet += reading.timesNotSet;
  return true;
}

}  // namespace

SaveRun SaveSelection(const RecoverSelection& selection, bool all,
                      const std::u16string& folder, const std::string& target,
                      ResultNode* root, FileSystem fileSystem,
                      const StopSignal& stop) {
  SaveRun run;
  // The engine notes what it did with each file of a save until the next
  // save.
  if (selection.filtered) {
    run.started = RunSave([&] { return SaveDeleteFile(folder.c_str()); },
                          fileSystem, stop, run.stopped, run.totals);
    CollectReports(selection.starts, root, target, run.reports);
    return run;
  }
  for (ResultNode* start : selection.starts) {
    if (run.stopped) break;
    run.started =
        RunSave(
            [&] { return SaveMenuFile(folder.c_str(), start, all ? 1 : 0); },
            fileSystem, stop, run.stopped, run.totals) &&
        run.started;
    CollectReports({start}, root, target, run.reports);
  }
  return run;
}

}  // namespace undel::cli
