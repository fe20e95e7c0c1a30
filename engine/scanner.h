// What both scanners share: the worker control block with its lock, the
// scan and save workers with start, pause, continue and stop, the progress
// fields, the result tree and the volume reader.
//
// The exports call the public methods from the caller's thread; a scanner's
// scan worker and save worker run on threads of their own. Every field of
// the control block is read and written under `scannerLock_`; the workers
// poll the stop flags without it.
#ifndef UNDELEX_ENGINE_SCANNER_H_
#define UNDELEX_ENGINE_SCANNER_H_

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/error_record.h"
#include "engine/tree.h"
#include "engine/volume_reader.h"

namespace undel {

// A consistent copy of the scan progress fields.
struct ScanProgress {
  uint64_t position = 0;  // already clamped to `end`
  uint64_t end = 0;
  uint64_t filesFound = 0;
  uint64_t foldersFound = 0;
  std::u16string lastFoundName;
  int32_t phase = 0;
  bool finished = true;
};

// A consistent copy of the save progress fields.
struct SaveProgress {
  uint64_t position = 0;  // already clamped to `end`
  uint64_t end = 0;
  uint64_t filesSaved = 0;
  uint64_t foldersCreated = 0;
  // Items written whose recorded times could not be set on them (they keep
  // the time of saving; the item still counts as saved).
  uint64_t timesNotSet = 0;
  std::u16string itemName;
  bool finished = true;
};

// What a save did with one file.
enum class SaveOutcome : int32_t {
  kNotTried = 0,
  kComplete = 1,    // written in full from clusters that are still its own
  kReused = 2,      // written in full; some clusters now belong to others
  kUnreadable = 3,  // written, with bytes that could not be read
  kFailed = 4,      // not written (the error text says why)
};

struct SavedFileNote {
  SaveOutcome outcome = SaveOutcome::kNotTried;
  std::string path;  // relative to the target folder; "" unless written
  uint64_t unreadableBytes = 0;
  std::string errorText;  // kFailed
};

// The arguments of a scan start.
struct ScanRequest {
  std::u16string rootName;
  std::u16string volumePath;
  uint8_t deepScan = 0;
  uint8_t unformatMode = 0;
};

class Scanner {
 public:
  // Bit width of the scanner's counters: 64 (NTFS) or 32 (FAT). Narrow
  // counters wrap at 2^32 and are handed out with a zero high half.
  Scanner(int32_t entryKind, unsigned counterBits, ErrorRecord& errors);
  virtual ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Scan start, in the order the engine runs the steps:
  // 1. Asks an active scan worker to stop (continuing it when paused) and
  //    answers whether the scanner is free for a new scan.
  bool PrepareScanStart();
  // 2. (the engine clears the results of both scanners)
  // 3. Stores the arguments and resets the volume state.
  void StoreScanRequest(ScanRequest request);
  // 4. Resets the progress fields and starts the worker; false when no
  //    thread could be made.
  bool LaunchScanWorker();

  bool PauseScan();
  bool ContinueScan();
  // Asks the scan worker to stop; 1 when no worker is active, else 0 (the
  // worker ends at its next polling point). Never waits.
  bool StopScan();
  bool PauseSave();
  bool ContinueSave();
  bool StopSave();

  ScanProgress ReadScanProgress() const;
  SaveProgress ReadSaveProgress() const;

  // Save start, in the order the save requests run the steps:
  // 1. Asks an active save worker to stop (continuing it when paused) and
  //    answers whether the scanner is free for a new save.
  bool PrepareSaveStart();
  // 2. Resets the save flags and runs `body` on a new save worker thread;
  //    the worker reports its end once `body` returned. False when no
  //    thread could be made.
  bool LaunchSaveWorker(std::function<void()> body);

  // Called by the save worker only: a polling point (waits while the
  // worker is paused, holding no lock, and answers whether a stop was asked
  // for), and the progress fields, each written under the lock.
  bool SavePollPoint();
  bool SaveStopRequested() const { return save_.stop.load() == 1; }
  void ResetSaveProgress();
  void SetSaveRange(uint64_t position, uint64_t end);
  void SetSavePosition(uint64_t position);
  void SetSaveItemName(std::u16string_view name);
  void CountFileSaved();
  void CountFolderCreated();
  void CountTimesNotSet();
  // Notes what the save did with `file`: its outcome and, when written,
  // the path (relative to the save's target folder, UTF-8). The notes of a
  // save go at the start of the next one and with the results.
  void NoteSavedFile(const ResultNode* file, SavedFileNote note);
  // The note of the last save for `file` (kNotTried when it has none).
  // Safe to call while the save runs.
  SavedFileNote SavedFile(const ResultNode* file) const;
  // The `index`-th file (from 0) the last save noted, in the order it
  // reached them; null past the last. Safe to call while the save runs.
  const ResultNode* SavedFileAt(uint64_t index) const;
  // The path noted for `file` by the last save; "" when it wrote none.
  std::string SavedPath(const ResultNode* file) const {
    return SavedFile(file).path;
  }

  // Discards the results: error record, system-file lists, tree, progress
  // counters, volume state. Waits for the reads in place under way.
  void Clear();

  // Reads in place (ReadFoundFile) run on the caller's threads, several at
  // once and beside a save, each under a shared hold of the results: a
  // clear, and the reset of the volume at a scan start, wait until the
  // reads under way have ended.
  std::shared_lock<std::shared_mutex> HoldResultsForRead() {
    return std::shared_lock(resultsLock_);
  }
  // Whether `node` is a node of the current tree, which a read in place may
  // follow; a handle from a cleared tree is not (unless the new tree has a
  // node at the same address). Called with the hold above; safe from
  // several threads.
  bool HoldsNode(const void* node);
  // Whether a scan worker is active: it writes the tree, so no read in
  // place may follow it.
  bool ScanActive() const;

  // True when neither worker is active, so the results may be discarded.
  bool WorkersIdle() const;
  bool scanSucceeded() const;
  uint8_t autoRename() const;
  void SetAutoRename(uint8_t value);
  // 1: recovered items get the times their file system recorded.
  uint8_t keepTimes() const;
  void SetKeepTimes(uint8_t value);

  // The count of one kind of damage the last scan met (the
  // kScanDamage... values of undelcore.h); nullopt for a kind this scanner
  // does not know. Safe to call while the scan runs.
  virtual std::optional<uint64_t> DamageCount(int32_t kind) const;
  // The records the last scan refused as corrupt, by the field whose check
  // failed, in the order of the fields' names (none for scanners that keep
  // no such count).
  virtual std::vector<std::pair<std::string, uint64_t>> CorruptFields() const {
    return {};
  }

  ResultTreeStore& results() { return results_; }
  const ResultTreeStore& results() const { return results_; }
  std::u16string volumePath() const;
  // The reader of the scanned volume; the save worker reads file data
  // through it while no scan runs.
  VolumeReader& volumeReader() { return volume_; }

 protected:
  // The scanner's checks and passes, run by the scan worker after it cleared
  // the results: the open and the boot sector, the volume's own tables, and
  // the passes. Returns the outcome; a failure has been recorded in the
  // error record.
  virtual bool RunScan() = 0;
  // A last touch on the results once the passes ended, before a stopped
  // scan's clear.
  virtual void FinishResults() {}
  // Frees tables that live only while a scan runs, once the scan and a
  // stopped scan's clear are over.
  virtual void FreeScanTables() {}
  // Part of every clear, before the tree goes: the NTFS scanner's lists of
  // the volume's system files.
  virtual void ClearSystemFileLists() {}
  // Part of every clear, after the shown counts are zeroed: per-scan
  // counters of the scanner's passes.
  virtual void ResetPassCounters() {}
  // Closes the volume and frees the per-volume tables.
  virtual void ResetVolumeState();
  // Whether a clear sets phase 1 (the NTFS unformat scan sets it itself).
  virtual bool ClearSetsPhase() const { return true; }

  // Asks both workers to stop and waits a few seconds for them to end. Each
  // final scanner calls it first in its destructor, while the worker may
  // still call into it.
  void EndWorkers();

  // The start of every scan: opens the volume and reads its first 512 bytes.
  // False when that failed (recorded) or a stop was asked for after the
  // open (nothing recorded), and when the source is a whole disk with a
  // partition table (recorded as kWholeDisk with a text that names its
  // partitions).
  bool OpenAndReadBootSector(std::span<std::byte, 512> bootSector);

  // Whether the open source is a whole disk whose first sector is a
  // partition table rather than a boot sector; records why when it is.
  bool RefuseWholeDisk(std::span<const std::byte, 512> bootSector);

  // A polling point of a pass: waits while the worker is paused (holding no
  // lock) and answers whether the pass is to end: a stop was asked for, or
  // the source has gone (VolumeReader::sourceGone).
  bool ScanPollPoint();
  bool ScanStopRequested() const { return scan_.stop.load() == 1; }

  // Progress updates from the scan worker, each under the lock.
  void SetPhase(int32_t phase);
  void SetProgressPosition(uint64_t position);
  void SetProgressRange(uint64_t position, uint64_t end);
  void CountFound(bool isFolder, std::u16string_view name);
  // A folder found; the last name shown stays.
  void CountFolderFound();

  const ScanRequest& request() const { return request_; }
  ErrorRecord& errors() { return errors_; }
  VolumeReader& volume() { return volume_; }

 private:
  // The control fields of one worker (scan or save).
  struct Worker {
    std::thread thread;
    bool exists = false;  // the worker's thread has not ended yet
    std::atomic<uint8_t> running{0};
    std::atomic<uint8_t> stop{255};
    uint8_t finished = 1;
  };

  bool Pause(Worker& worker);
  bool Continue(Worker& worker);
  bool Stop(Worker& worker);
  // Continues a paused worker; caller holds the lock.
  void ResumeLocked(Worker& worker);
  // Joins the thread of a worker that has finished.
  void ReapThread(Worker& worker);
  void ScanWorkerMain();
  void SaveWorkerMain(const std::function<void()>& body);
  uint64_t Narrow(uint64_t value) const { return value & counterMask_; }

  ErrorRecord& errors_;
  const uint64_t counterMask_;
  mutable std::mutex scannerLock_;
  std::condition_variable resumed_;

  Worker scan_;
  Worker save_;
  uint8_t autoRename_ = 1;
  uint8_t keepTimes_ = 1;
  uint8_t scanSucceeded_ = 0;
  ScanRequest request_{u"ROOT", u"", 0, 0};

  uint64_t filesFound_ = 0;
  uint64_t foldersFound_ = 0;
  std::u16string lastFoundName_;
  uint64_t progressPos_ = 0;
  uint64_t progressMax_ = 0;
  int32_t phase_ = 0;

  uint64_t filesSaved_ = 0;
  uint64_t foldersCreated_ = 0;
  uint64_t timesNotSet_ = 0;
  std::unordered_map<const ResultNode*, SavedFileNote> savedFiles_;
  std::vector<const ResultNode*> savedOrder_;  // the keys, in noting order
  std::u16string saveItemName_;
  uint64_t savePos_ = 0;
  uint64_t saveMax_ = 0;

  ResultTreeStore results_;
  VolumeReader volume_;

  // Held exclusively by Clear and the volume reset of a scan start, shared
  // by reads in place.
  std::shared_mutex resultsLock_;
  // The nodes of the current tree, collected at the first read in place
  // after a scan; emptied by Clear.
  std::mutex treeNodesLock_;
  bool treeNodesCollected_ = false;
  std::unordered_set<const void*> treeNodes_;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_SCANNER_H_
