#include "cli/recover_command.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "cli/exit_status.h"
#include "display/format_size.h"
#include "cli/rescue_map_option.h"
#include "cli/scanned_source.h"
#include "cli/stop_signal.h"
#include "cli/target_check.h"
#include "cli/text.h"
#include "interfaces/undelcore.h"

namespace undel::cli {
namespace {

namespace fs = std::filesystem;

// Calls `visit` for every file below `start` (or `start` itself when it is
// a file), with its own stack.
template <typename Visit>
void ForEachFile(ResultNode* start, Visit&& visit) {
  if (!start->isDirectory) {
    visit(*start);
    return;
  }
  std::vector<ResultNode*> pending{start->firstChild};
  while (!pending.empty()) {
    ResultNode* node = pending.back();
    if (node == nullptr) {
      pending.pop_back();
      continue;
    }
    pending.back() = node->nextSibling;
    if (node->isDirectory) {
      ResultNode* firstChild = node->firstChild;  // packed field
      pending.push_back(firstChild);
    } else {
      visit(*node);
    }
  }
}

// The path of `node` as the scan lists it: the names from the volume's root
// down, joined with '/' (the root itself is not part of it).
std::string ListedPath(const ResultNode* node, const ResultNode* root) {
  std::vector<std::string> names;
  for (const ResultNode* level = node; level != nullptr && level != root;
       level = level->parent) {
    names.push_back(NameOf(*level));
  }
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) path += '/';
    path += *name;
  }
  return path;
}

// Where the last save wrote `file`, relative to the target; "" when it did
// not write it.
std::string SavedPathOf(ResultNode* file) {
  std::u16string path(kUndelTextBuffer, u'\0');
  uint32_t length =
      GetSavedPath(file, path.data(), static_cast<uint32_t>(path.size()));
  if (length >= path.size()) {
    path.assign(length + 1, u'\0');
    length = GetSavedPath(file, path.data(), length + 1);
  }
  path.resize(std::min<size_t>(length, path.size()));
  return Utf16ToUtf8(path);
}

// What the recovery did with a file it was asked to write.
struct FileReport {
  std::string listedPath;
  std::string writtenPath;  // relative to the target; "" when not written
  uint64_t size = 0;        // of the written file
  int32_t outcome = kSaveNotTried;
  uint64_t unreadableBytes = 0;
  std::string errorText;  // kSaveFailed
};

std::string_view OutcomeName(int32_t outcome) {
  switch (outcome) {
    case kSaveComplete:
      return "complete";
    case kSaveReused:
      return "reused";
    case kSaveUnreadable:
      return "unreadable";
    case kSaveFailed:
      return "failed";
    default:
      return "not tried";
  }
}

// The files below the starts that the last save tried, in tree order, as
// the engine reports them.
void CollectReports(const std::vector<ResultNode*>& starts,
                    const ResultNode* root, const std::string& target,
                    std::vector<FileReport>& reports) {
  for (ResultNode* start : starts) {
    ForEachFile(start, [&](ResultNode& file) {
      FileReport report;
      EngineText error;
      GetSaveOutcome(&file, &report.outcome, &report.unreadableBytes,
                     error.slot());
      if (report.outcome == kSaveNotTried) return;
      report.errorText = error.utf8();
      report.listedPath = ListedPath(&file, root);
      report.writtenPath = SavedPathOf(&file);
      if (!report.writtenPath.empty()) {
        struct stat status {};
        const std::string full = target + "/" + report.writtenPath;
        if (::lstat(full.c_str(), &status) == 0) {
          report.size = static_cast<uint64_t>(status.st_size);
        }
      }
      reports.push_back(std::move(report));
    });
  }
}

// The files that did not come back complete, as a table after the list:
// outcome, path, and what is wrong with each.
void PrintIncompleteTable(const std::vector<FileReport>& reports) {
  std::vector<const FileReport*> incomplete;
  for (const FileReport& file : reports) {
    if (file.outcome != kSaveComplete) incomplete.push_back(&file);
  }
  if (incomplete.empty()) return;
  fmt::print("\nNot complete:\n{:<11} {}\n", "OUTCOME", "PATH");
  for (const FileReport* file : incomplete) {
    std::string detail;
    if (file->outcome == kSaveUnreadable) {
      detail = fmt::format("  ({} unreadable)",
                           FormatSize(file->unreadableBytes, false));
    } else if (file->outcome == kSaveReused) {
      detail = "  (some clusters now belong to other files)";
    } else if (file->outcome == kSaveFailed) {
      detail = "  (" + WithoutControlCharacters(file->errorText) + ")";
    }
    fmt::print("{:<11} {}{}\n", OutcomeName(file->outcome),
               WithoutControlCharacters(file->listedPath), detail);
  }
}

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
             bool& stopped, SaveReading& total) {
  if (start() == 0) return false;
  stopped = WaitForSave(fileSystem, stop) || stopped;
  const SaveReading reading = ReadSaveProgress();
  total.filesSaved += reading.filesSaved;
  total.foldersCreated += reading.foldersCreated;
  total.timesNotSet += reading.timesNotSet;
  return true;
}

}  // namespace

int RunRecoverCommand(const RecoverOptions& options) {
  StopSignal stop;
  const ScannedSource scanned = ScanSource(options.source, options.selection,
                                           options.mapFile, options.kind, stop);
  if (scanned.exitStatus != kExitDone) return scanned.exitStatus;
  const FileSystem fileSystem = scanned.fileSystem;
  ResultNode* const root = scanned.root;

  // The target: never on the scanned volume.
  const CheckedTarget target = CheckTarget(options.target);
  if (!target.usable) {
    PrintError(options.target, target.problem);
    return kExitUsage;
  }

  std::vector<ResultNode*> starts;
  for (const std::string& path : options.paths) {
    ResultNode* node = FindItem(root, path);
    if (node == nullptr) {
      PrintError(path, "no such item in the scan results");
      return kExitUsage;
    }
    starts.push_back(node);
  }
  if (starts.empty()) starts.push_back(root);

  SetAutoRename(options.noRename ? 0 : 1);
  SetKeepTimes(options.noTimes ? 0 : 1);
  const bool filtered = !options.mask.empty() || options.minSize.has_value();
  uint64_t expected = 0;
  uint64_t estimate = 0;
  bool fits = true;
  if (filtered) {
    // The filter picks files by ticks: the deleted files below the chosen
    // items that pass it, and the folders that lead to them.
    const std::optional<std::u16string> masks = Utf8ToUtf16(options.mask);
    if (!masks) {
      PrintError(options.mask, "the mask is not valid UTF-8");
      return kExitUsage;
    }
    SetFilterList(masks->c_str());
    if (options.minSize) {
      SetMinFilesize(static_cast<uint32_t>(*options.minSize),
                     static_cast<uint32_t>(*options.minSize >> 32));
    }
    ClickNtfsNode(root, kUnticked);
    for (ResultNode* start : starts) {
      ForEachFile(start, [&](ResultNode& file) {
        if (file.isListed && file.isDeleted && file.tick != kTicked &&
            FilterNtfsTreeNode(&file) != 0) {
          ClickNtfsNode(&file, kTicked);
          ++expected;
        }
      });
    }
    fits = GetSaveSize(target.folder.c_str(), nullptr, &estimate) != 0;
  } else {
    for (ResultNode* start : starts) {
      ForEachFile(start, [&](ResultNode& file) {
        if (options.all || file.isDeleted) ++expected;
      });
      uint64_t part = 0;
      fits = GetSaveSize(target.folder.c_str(), start, &part) != 0 && fits;
      estimate += part;
    }
  }
  if (!fits) {
    PrintError(options.target,
               fmt::format("the target's volume has no room for the {} to "
                           "recover (or cannot hold a file that large)",
                           FormatSize(estimate, false)));
    return kExitUsage;
  }

  bool stopped = false;
  SaveReading total;
  bool started = true;
  const std::u16string& folder = target.folder;
  // The engine notes what it did with each file of a save until the next
  // save.
  std::vector<FileReport> reports;
  if (filtered) {
    started = RunSave([&] { return SaveDeleteFile(folder.c_str()); },
                      fileSystem, stop, stopped, total);
    CollectReports(starts, root, options.target, reports);
  } else {
    for (ResultNode* start : starts) {
      if (stopped) break;
      started =
          RunSave(
              [&] {
                return SaveMenuFile(folder.c_str(), start, options.all ? 1 : 0);
              },
              fileSystem, stop, stopped, total) &&
          started;
      CollectReports({start}, root, options.target, reports);
    }
  }
  int32_t errorCode = 0;
  EngineText errorText;
  GetLastEngineError(&errorCode, errorText.slot());
  const uint64_t failed =
      expected > total.filesSaved ? expected - total.filesSaved : 0;

  std::map<int32_t, uint64_t> outcomeCounts;
  for (const FileReport& file : reports) {
    ++outcomeCounts[file.outcome];
    if (options.json) {
      nlohmann::ordered_json object;
      object["type"] = "file";
      object["path"] = file.listedPath;
      if (!file.writtenPath.empty()) object["written"] = file.writtenPath;
      object["size"] = file.size;
      object["outcome"] = OutcomeName(file.outcome);
      if (file.outcome == kSaveUnreadable) {
        object["unreadableBytes"] = file.unreadableBytes;
      }
      if (file.outcome == kSaveFailed) object["error"] = file.errorText;
      fmt::print("{}\n",
                 object.dump(-1, ' ', false,
                             nlohmann::ordered_json::error_handler_t::replace));
    } else if (file.writtenPath.empty()) {
      continue;  // in the table of files that are not complete below
    } else if (file.writtenPath == file.listedPath) {
      fmt::print("{}  {}\n", WithoutControlCharacters(file.listedPath),
                 FormatSize(file.size, false));
    } else {
      fmt::print("{}  {}  written as {}\n",
                 WithoutControlCharacters(file.listedPath),
                 FormatSize(file.size, false),
                 WithoutControlCharacters(file.writtenPath));
    }
  }
  if (!options.json) PrintIncompleteTable(reports);
  const bool succeeded = started && !stopped && failed == 0;
  if (options.json) {
    nlohmann::ordered_json object;
    object["type"] = "summary";
    object["source"] = options.source;
    object["target"] = options.target;
    object["fileSystem"] = FileSystemName(fileSystem);
    object["scan"] = ScanKindName(options.kind);
    object["succeeded"] = succeeded;
    object["stopped"] = stopped;
    object["errorCode"] = errorCode;
    object["errorText"] = errorText.utf8();
    object["scanUnreadableSectors"] = scanned.unreadableSectors;
    object["filesSaved"] = total.filesSaved;
    object["foldersCreated"] = total.foldersCreated;
    object["timesNotSet"] = total.timesNotSet;
    object["complete"] = outcomeCounts[kSaveComplete];
    object["reused"] = outcomeCounts[kSaveReused];
    object["unreadable"] = outcomeCounts[kSaveUnreadable];
    object["failed"] = failed;
    fmt::print("{}\n",
               object.dump(-1, ' ', false,
                           nlohmann::ordered_json::error_handler_t::replace));
  } else {
    fmt::print(
        "{} files recovered into {} ({} folders created){}{}\n",
        total.filesSaved, WithoutControlCharacters(options.target),
        total.foldersCreated,
        failed != 0 ? fmt::format("; {} could not be written", failed) : "",
        total.timesNotSet != 0
            ? fmt::format("; {} kept the time of recovery (their own times "
                          "could not be set)",
                          total.timesNotSet)
            : "");
  }
  std::fflush(stdout);
  if (!started) {
    PrintError(options.target, "the engine did not start the recovery");
    return kExitFailed;
  }
  if (stopped) {
    PrintError(options.target, "recovery stopped");
    return kExitFailed;
  }
  if (failed != 0) {
    // The engine keeps only its last error; without one, say what is known.
    PrintError(
        options.target,
        errorText.utf8().empty()
            ? fmt::format("{} of the files found were not written", failed)
            : errorText.utf8());
    return kExitFailed;
  }
  return kExitDone;
}

void AddRecoverCommand(CLI::App& app, int& exitStatus) {
  struct Flags {
    RecoverOptions options;
    ScanKindFlags kinds;
    uint64_t minSize = 0;
  };
  auto flags = std::make_shared<Flags>();
  CLI::App* recover = app.add_subcommand(
      "recover",
      "Scan a volume and copy its deleted files (every file with --all) into "
      "a folder on another drive");
  recover
      ->add_option("SOURCE", flags->options.source,
                   "Block device or disk image file")
      ->required();
  AddSourceSelectionOptions(*recover, flags->options.selection);
  AddRescueMapOption(*recover, flags->options.mapFile);
  recover
      ->add_option("--to", flags->options.target,
                   "Folder to write into (not on the scanned volume)")
      ->required();
  AddScanKindFlags(*recover, flags->kinds);
  recover->add_flag("--all", flags->options.all,
                    "Recover live files too, not only the deleted ones");
  recover->add_option("--path", flags->options.paths,
                      "An item to recover (a folder with everything below "
                      "it), as the scan shows its path; may be repeated");
  recover->add_option("--mask", flags->options.mask,
                      "Only deleted files whose names match these masks, "
                      "e.g. \"*.doc|*.txt\"");
  CLI::Option* minSize =
      recover->add_option("--min-size", flags->minSize,
                          "Only deleted files of at least this many bytes");
  recover->add_flag("--no-rename", flags->options.noRename,
                    "Replace existing files instead of writing report1.doc "
                    "beside report.doc");
  recover->add_flag("--no-times", flags->options.noTimes,
                    "Leave recovered files and folders the time of recovery "
                    "instead of the times the volume recorded");
  recover->add_flag("--json", flags->options.json,
                    "Print JSON Lines: one object per file written (its "
                    "listed path and the path written below DIR), then a "
                    "summary");
  recover->callback([flags, minSize, &exitStatus] {
    RecoverOptions options = flags->options;
    options.kind = flags->kinds.kind();
    if (minSize->count() != 0) options.minSize = flags->minSize;
    exitStatus = RunRecoverCommand(options);
  });
}

}  // namespace undel::cli
