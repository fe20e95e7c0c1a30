// The engine's last-error record, shared by both scanners.
//
// Workers record why a scan ended badly; callers read the record after the
// scan reported its end. Safe for concurrent use by several threads.
#ifndef UNDELEX_ENGINE_ERROR_RECORD_H_
#define UNDELEX_ENGINE_ERROR_RECORD_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace undel {

// The engine's own failure codes. Other codes are errno values.
enum class EngineError : int32_t {
  kNotNtfs = 1023,
  kMftNotFound = 1024,
  kBitmapBad = 1025,
  kDirectoryBad = 1027,
  kNtfsDeepPassFailed = 1028,
  kCompressedDataBad = 1029,  // a file's save, not a scan
  kNotFat = 2815,
  kFatTableBad = 2816,
  kFatDeepPassFailed = 2820,
  // The source is a whole disk with a partition table: a partition of it is
  // to be scanned. Recorded with a text that describes the table.
  kWholeDisk = 3001,
  // A ddrescue map file that does not parse or ends before its source does.
  // Recorded with a text that names the line ("line 7: why").
  kRescueMapBad = 3002,
  // The source went away while it was read: a device removed, an image
  // file cut short. What the scan found before stays listed.
  kSourceGone = 3003,
};

// The fixed text of an engine code.
const char* EngineErrorText(EngineError code);

class ErrorRecord {
 public:
  struct Snapshot {
    int32_t code = 0;
    std::string text;
  };

  // Records an errno value with the system's text for it ("Unknow Error!"
  // when the system has none).
  void RecordSystemError(int errorNumber);
  void RecordEngineError(EngineError code);
  // An engine code with a text of its own instead of the fixed one.
  void RecordEngineError(EngineError code, std::string text);
  // Cheap when nothing is recorded: the scanners clear once a record.
  void Clear();
  Snapshot Read() const;

 private:
  mutable std::mutex mutex_;
  int32_t code_ = 0;
  std::string text_;
  // Whether code_ or text_ may hold anything; written under mutex_, read
  // without it by Clear. A record made while a Clear looks is kept, as if
  // it came after the Clear.
  std::atomic<bool> holdsError_{false};
};

// The system's message for an errno value, or "Unknow Error!" when it has
// none.
std::string SystemErrorText(int errorNumber);

}  // namespace undel

#endif  // UNDELEX_ENGINE_ERROR_RECORD_H_
