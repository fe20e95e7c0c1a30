/*
 * Runs a scan and a save on worker threads, each controlled by a Worker record whose exists,
 * running, stop and finished fields change under scannerLock_. A running value of 0 means paused:
 * polling points wait on resumed_ until ResumeLocked sets it again. A start goes through Prepare
 * (ask the old worker to stop, then join it once it has finished), then Launch (reset the flags,
 * spawn the thread). The worker writes progress through setters under the lock, and the Read
 * methods copy a snapshot. resultsLock_ is held exclusively by clears and volume resets, and
 * shared by reads in place; HoldsNode builds its set of node addresses lazily.
 */
#include "engine/scanner.h"

#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>

#include "engine/drives/partition_table.h"
#include "engine/exfat/boot_region.h"
#include "engine/fat/boot_sector.h"
#include "engine/ntfs/boot_sector.h"
#include "engine/text.h"
#include "interfaces/undelcore.h"

namespace undel {

// counterBits 32 gives mask 0xFFFFFFFF; 64 or more gives all ones, so the code never shifts by 64.
Scanner::Scanner(int32_t entryKind, unsigned counterBits, ErrorRecord& errors)
    : errors_(errors),
      counterMask_(counterBits >= 64 ? ~uint64_t{0}
                                     : (uint64_t{1} << counterBits) - 1),
      results_(entryKind),
      volume_(errors) {}

Scanner::~Scanner() { EndWorkers(); }

// Each worker gets up to 50 waits of 100 ms, about 5 s. A worker that has not finished is
// detached, because destroying a joinable std::thread terminates the process.
void Scanner::EndWorkers() {
  // Unloading does not wait for workers in general (callers stop them
  // first), but a process that exits mid-scan must not have a worker touch
  // a destroyed scanner: ask both to stop and give them a moment to end.
  for (Worker* worker : {&scan_, &save_}) {
    // Stop also resumes a paused worker, so it can reach a polling point and see the stop.
    Stop(*worker);
    for (int i = 0; i < 50; ++i) {
      {
        std::lock_guard lock(scannerLock_);
        if (worker->finished) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::lock_guard lock(scannerLock_);
    if (worker->thread.joinable()) {
      if (worker->finished) {
        worker->thread.join();
      } else {
        worker->thread.detach();
      }
    }
  }
}

bool Scanner::PrepareScanStart() {
  {
    std::lock_guard lock(scannerLock_);
    // The stop stays set when false is returned; a paused worker is resumed so it can reach its
    // end. A worker that never ran has finished at 1, so its first start passes.
    scan_.stop = 1;
    if (scan_.exists && scan_.running == 0) ResumeLocked(scan_);
    if (scan_.finished != 1) return false;
  }
  ReapThread(scan_);
  return true;
}

void Scanner::StoreScanRequest(ScanRequest request) {
  {
    std::lock_guard lock(scannerLock_);
    request_ = std::move(request);
  }
  // The exclusive hold makes the volume close wait for reads in place that hold the results
  // shared.
  std::unique_lock results(resultsLock_);
  ResetVolumeState();
}

bool Scanner::LaunchScanWorker() {
  {
    std::lock_guard lock(scannerLock_);
    scan_.running = 0;
    filesFound_ = 0;
    foldersFound_ = 0;
    lastFoundName_.clear();
    // This clears the stop that PrepareScanStart set. Setting finished to 0 makes WorkersIdle and
    // the next PrepareScanStart treat the scan as active until ScanWorkerMain ends.
    scan_.stop = 0;
    scan_.finished = 0;
    phase_ = 0;
    scan_.running = 1;
    scan_.exists = true;
  }
  try {
    scan_.thread = std::thread(&Scanner::ScanWorkerMain, this);
    return true;
  } catch (const std::system_error&) {
    std::lock_guard lock(scannerLock_);
    scan_.exists = false;
    scan_.running = 0;
    scan_.finished = 1;
    return false;
  }
}

void Scanner::ScanWorkerMain() {
  bool succeeded = false;
  try {
    // The order matters: clear, passes, last touch, a stopped scan's clear, then the tables are
    // freed. The end is reported under the lock only after all of it, so anyone who sees finished
    // sees the work done.
    Clear();
    succeeded = RunScan();
    volume_.StopNotingUnreadable();
    if (volume_.sourceGone()) {
      // The passes ended at their next polling point; what they had found
      // stays, with the reason the scan ended early.
      errors_.RecordEngineError(EngineError::kSourceGone);
      succeeded = false;
    }
    FinishResults();
  } catch (const std::bad_alloc&) {
    // A tree too large for memory: the scan ends as failed rather than
    // taking the process down.
    errors_.RecordSystemError(ENOMEM);
    succeeded = false;
  }
  // Only a stop clears the tree; a scan that ended because the source went away keeps what it
  // found.
  if (ScanStopRequested()) Clear();  // a stopped scan leaves an empty tree
  FreeScanTables();
  std::lock_guard lock(scannerLock_);
  scanSucceeded_ = succeeded ? 1 : 0;
  scan_.exists = false;
  scan_.running = 0;
  scan_.finished = 1;
}

bool Scanner::PrepareSaveStart() {
  {
    std::lock_guard lock(scannerLock_);
    save_.stop = 1;
    if (save_.exists && save_.running == 0) ResumeLocked(save_);
    if (save_.finished != 1) return false;
  }
  ReapThread(save_);
  return true;
}

bool Scanner::LaunchSaveWorker(std::function<void()> body) {
  {
    std::lock_guard lock(scannerLock_);
    save_.stop = 0;
    save_.finished = 0;
    save_.running = 1;
    save_.exists = true;
  }
  try {
    save_.thread = std::thread(&Scanner::SaveWorkerMain, this, std::move(body));
    return true;
  } catch (const std::system_error&) {
    std::lock_guard lock(scannerLock_);
    save_.exists = false;
    save_.running = 0;
    save_.finished = 1;
    return false;
  }
}

void Scanner::SaveWorkerMain(const std::function<void()>& body) {
  try {
    // Out of memory in the body is recorded and the worker still reports its end below.
    body();
  } catch (const std::bad_alloc&) {
    errors_.RecordSystemError(ENOMEM);
  }
  std::lock_guard lock(scannerLock_);
  save_.exists = false;
  save_.running = 0;
  save_.finished = 1;
}

bool Scanner::SavePollPoint() {
  // The lock-free read is a fast path; the wait re-checks under the lock, and ResumeLocked sets
  // running under that lock before notifying, so no wakeup is lost.
  if (save_.running.load() == 0) {
    std::unique_lock lock(scannerLock_);
    resumed_.wait(lock, [this] { return save_.running.load() != 0; });
  }
  return SaveStopRequested();
}

void Scanner::ResetSaveProgress() {
  std::lock_guard lock(scannerLock_);
  savePos_ = 0;
  // A fresh save shows 0 of 100 until the body calls SetSaveRange.
  saveMax_ = 100;
  filesSaved_ = 0;
  foldersCreated_ = 0;
  timesNotSet_ = 0;
  savedFiles_.clear();
  savedOrder_.clear();
  saveItemName_.clear();
}

void Scanner::SetSaveRange(uint64_t position, uint64_t end) {
  std::lock_guard lock(scannerLock_);
  savePos_ = position;
  saveMax_ = end;
}

void Scanner::SetSavePosition(uint64_t position) {
  std::lock_guard lock(scannerLock_);
  savePos_ = position;
}

void Scanner::SetSaveItemName(std::u16string_view name) {
  std::lock_guard lock(scannerLock_);
  saveItemName_.assign(name);
}

void Scanner::CountFileSaved() {
  std::lock_guard lock(scannerLock_);
  // With 32-bit counters, 0xFFFFFFFF + 1 narrows to 0.
  filesSaved_ = Narrow(filesSaved_ + 1);
}

void Scanner::CountFolderCreated() {
  std::lock_guard lock(scannerLock_);
  foldersCreated_ = Narrow(foldersCreated_ + 1);
}

void Scanner::CountTimesNotSet() {
  std::lock_guard lock(scannerLock_);
  ++timesNotSet_;
}

void Scanner::NoteSavedFile(const ResultNode* file, SavedFileNote note) {
  std::lock_guard lock(scannerLock_);
  // A file noted twice gets the newest note but keeps its first place in savedOrder_, which lists
  // each key once.
  const auto [place, added] =
      savedFiles_.insert_or_assign(file, std::move(note));
  if (added) savedOrder_.push_back(file);
}

const ResultNode* Scanner::SavedFileAt(uint64_t index) const {
  std::lock_guard lock(scannerLock_);
  return index < savedOrder_.size() ? savedOrder_[index] : nullptr;
}

SavedFileNote Scanner::SavedFile(const ResultNode* file) const {
  std::lock_guard lock(scannerLock_);
  const auto found = savedFiles_.find(file);
  // A file with no note gives the default: kNotTried with an empty path.
  return found == savedFiles_.end() ? SavedFileNote{} : found->second;
}

void Scanner::ResumeLocked(Worker& worker) {
  worker.running = 1;
  resumed_.notify_all();
}

void Scanner::ReapThread(Worker& worker) {
  // Called only once the worker reported its end: the join waits at most for
  // the thread function to return.
  if (worker.thread.joinable()) worker.thread.join();
}

// The answer is always true; the pause takes effect at the worker's next polling point, and only a
// worker that exists and is running is paused.
bool Scanner::Pause(Worker& worker) {
  std::lock_guard lock(scannerLock_);
  if (worker.exists && worker.running == 1) worker.running = 0;
  return true;
}

bool Scanner::Continue(Worker& worker) {
  std::lock_guard lock(scannerLock_);
  if (worker.exists && worker.running == 0) ResumeLocked(worker);
  return true;
}

// True only when the worker has already finished; the stop flag is set either way.
bool Scanner::Stop(Worker& worker) {
  std::lock_guard lock(scannerLock_);
  worker.stop = 1;
  if (worker.exists && worker.running == 0) ResumeLocked(worker);
  if (worker.finished == 1) {
    worker.running = 0;
    return true;
  }
  return false;
}

bool Scanner::PauseScan() { return Pause(scan_); }
bool Scanner::ContinueScan() { return Continue(scan_); }
bool Scanner::StopScan() { return Stop(scan_); }
bool Scanner::PauseSave() { return Pause(save_); }
bool Scanner::ContinueSave() { return Continue(save_); }
bool Scanner::StopSave() { return Stop(save_); }

bool Scanner::ScanPollPoint() {
  if (scan_.running.load() == 0) {
    std::unique_lock lock(scannerLock_);
    resumed_.wait(lock, [this] { return scan_.running.load() != 0; });
  }
  // A source that has gone ends the passes as a stop does, but the results
  // are kept (a stop clears them).
  return ScanStopRequested() || volume_.sourceGone();
}

ScanProgress Scanner::ReadScanProgress() const {
  ScanProgress progress;
  {
    std::lock_guard lock(scannerLock_);
    progress.position = progressPos_;
    progress.end = progressMax_;
    progress.filesFound = filesFound_;
    progress.foldersFound = foldersFound_;
    progress.lastFoundName = lastFoundName_;
    progress.phase = phase_;
    progress.finished = scan_.finished == 1;
  }
  // A pass may count past its estimate; the position never exceeds the end.
  if (progress.position > progress.end) progress.position = progress.end;
  return progress;
}

SaveProgress Scanner::ReadSaveProgress() const {
  SaveProgress progress;
  {
    std::lock_guard lock(scannerLock_);
    progress.position = savePos_;
    progress.end = saveMax_;
    progress.filesSaved = filesSaved_;
    progress.foldersCreated = foldersCreated_;
    progress.timesNotSet = timesNotSet_;
    progress.itemName = saveItemName_;
    progress.finished = save_.finished == 1;
  }
  if (progress.position > progress.end) progress.position = progress.end;
  return progress;
}

void Scanner::Clear() {
  // The exclusive hold is taken first and waits for reads in place. The node set is dropped so
  // HoldsNode rebuilds it from the next tree.
  std::unique_lock results(resultsLock_);
  {
    std::lock_guard lock(treeNodesLock_);
    treeNodesCollected_ = false;
    treeNodes_.clear();
  }
  errors_.Clear();
  ClearSystemFileLists();
  results_.Clear();
  {
    std::lock_guard lock(scannerLock_);
    if (ClearSetsPhase()) phase_ = 1;
    filesFound_ = 0;
    foldersFound_ = 0;
    lastFoundName_.clear();
    // The notes name nodes that go with the results.
    savedFiles_.clear();
    savedOrder_.clear();
  }
  ResetPassCounters();
  ResetVolumeState();
  volume_.ClearUnreadable();
}

void Scanner::ResetVolumeState() { volume_.Close(); }

bool Scanner::HoldsNode(const void* node) {
  // A null handle answers false without taking the lock. Only the first call after a clear walks
  // the nextCreated chain; later calls are set lookups.
  if (node == nullptr) return false;
  std::lock_guard lock(treeNodesLock_);
  if (!treeNodesCollected_) {
    for (const ResultNode* created = results_.First(); created != nullptr;
         created = created->nextCreated) {
      treeNodes_.insert(created);
    }
    treeNodesCollected_ = true;
  }
  return treeNodes_.contains(node);
}

bool Scanner::ScanActive() const {
  std::lock_guard lock(scannerLock_);
  return scan_.exists;
}

std::optional<uint64_t> Scanner::DamageCount(int32_t kind) const {
  // Here only the unreadable-sector count is known; any other kind gives nullopt.
  if (kind == kScanDamageUnreadableSectors) return volume_.unreadableSectors();
  return std::nullopt;
}

bool Scanner::WorkersIdle() const {
  std::lock_guard lock(scannerLock_);
  return scan_.finished == 1 && save_.finished == 1;
}

bool Scanner::scanSucceeded() const {
  std::lock_guard lock(scannerLock_);
  return scanSucceeded_ == 1;
}

uint8_t Scanner::autoRename() const {
  std::lock_guard lock(scannerLock_);
  return autoRename_;
}

void Scanner::SetAutoRename(uint8_t value) {
  std::lock_guard lock(scannerLock_);
  autoRename_ = value;
}

uint8_t Scanner::keepTimes() const {
  std::lock_guard lock(scannerLock_);
  return keepTimes_;
}

void Scanner::SetKeepTimes(uint8_t value) {
  std::lock_guard lock(scannerLock_);
  keepTimes_ = value;
}

std::u16string Scanner::volumePath() const {
  std::lock_guard lock(scannerLock_);
  return request_.volumePath;
}

bool Scanner::OpenAndReadBootSector(std::span<std::byte, 512> bootSector) {
  if (!volume_.Open(request().volumePath)) return false;
  // Opening a device can take a while (a disk spinning up, a slow card
  // reader): a pause or stop asked for meanwhile is honoured here.
  if (ScanPollPoint()) return false;
  if (!volume_.ReadAt(0, bootSector)) return false;
  // A whole disk that holds a partition table also ends the scan start as a failure, with
  // kWholeDisk recorded by RefuseWholeDisk.
  return !RefuseWholeDisk(bootSector);
}

bool Scanner::RefuseWholeDisk(std::span<const std::byte, 512> bootSector) {
  // A volume's own boot sector wins: only a source that starts with neither
  // file system is looked at as a partitioned disk.
  if (!volume_.isWholeSource() || ntfs::ParseNtfsBootSector(bootSector) ||
      fat::ParseFatBootSector(bootSector) ||
      exfat::HasExfatSignature(bootSector)) {
    return false;
  }
  // An empty table tells nothing a user could act on; such a source fails
  // as any other that holds no boot sector.
  const std::optional<drives::PartitionTable> table =
      drives::ReadPartitionTable(ToUtf8(request().volumePath));
  if (!table || table->entries.empty()) return false;
  errors_.RecordEngineError(EngineError::kWholeDisk,
                            drives::DescribePartitionTable(*table));
  return true;
}

void Scanner::SetPhase(int32_t phase) {
  std::lock_guard lock(scannerLock_);
  phase_ = phase;
}

void Scanner::SetProgressPosition(uint64_t position) {
  std::lock_guard lock(scannerLock_);
  // Progress values are narrowed like the counters, so a 32-bit scanner's position wraps as well.
  progressPos_ = Narrow(position);
}

void Scanner::SetProgressRange(uint64_t position, uint64_t end) {
  std::lock_guard lock(scannerLock_);
  progressPos_ = Narrow(position);
  progressMax_ = Narrow(end);
}

void Scanner::CountFound(bool isFolder, std::u16string_view name) {
  std::lock_guard lock(scannerLock_);
  if (isFolder) {
    foldersFound_ = Narrow(foldersFound_ + 1);
  } else {
    filesFound_ = Narrow(filesFound_ + 1);
  }
  // A folder found through CountFound also replaces the shown name, unlike CountFolderFound.
  lastFoundName_.assign(name);
}

void Scanner::CountFolderFound() {
  std::lock_guard lock(scannerLock_);
  foldersFound_ = Narrow(foldersFound_ + 1);
}

}  // namespace undel
