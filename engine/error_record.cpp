/*
 * Turns engine error codes and errno numbers into text, and keeps the last error recorded for any
 * thread to read. Each Record call replaces the code and the text together under the mutex, so a
 * reader never sees one error's code with another's text. The atomic flag lets Clear skip the lock
 * when nothing is held. Stores set it with release after the fields are written, and Clear's
 * acquire load pairs with them.
 */
#include "engine/error_record.h"

#include <cstring>
#include <system_error>

namespace undel {

const char* EngineErrorText(EngineError code) {
  switch (code) {
    case EngineError::kNotNtfs:
      return "Is not NTFS partition!";
    case EngineError::kMftNotFound:
      return "Is not NTFS partition,The MFT Table is not found!";
    case EngineError::kBitmapBad:
      return "Is not NTFS partition,The Bitmap is Error!";
    case EngineError::kDirectoryBad:
      return "Is not NTFS partition,The directory structure is Error!";
    case EngineError::kNtfsDeepPassFailed:
      return "Is not NTFS partition or The partition is Error!";
    case EngineError::kCompressedDataBad:
      return "The compressed data of the file is damaged!";
    case EngineError::kNotFat:
      return "Is not Fat partition!";
    case EngineError::kFatTableBad:
      return "FAT Table is Error!";
    case EngineError::kFatDeepPassFailed:
      return "Is not NTFS partition or The partition is Error!";
    case EngineError::kWholeDisk:
      return "The disk holds a partition table: scan one of its partitions";
    case EngineError::kRescueMapBad:
      return "The rescue map cannot be used";
    case EngineError::kSourceGone:
      return "The source stopped answering (a device removed, or an image "
             "cut short while it was read); the items found before that are "
             "listed";
  }
  // Reached only for a value outside the enumerators, such as a number cast into EngineError.
  return "Unknow Error!";
}

std::string SystemErrorText(int errorNumber) {
  // glibc answers "Unknown error N" for numbers it has no message for.
  std::string text = std::generic_category().message(errorNumber);
  // Zero means no error; an empty message or one glibc does not know gets the same fallback text
  // as an unknown engine code.
  if (errorNumber == 0 || text.empty() || text.starts_with("Unknown error")) {
    return "Unknow Error!";
  }
  return text;
}

void ErrorRecord::RecordSystemError(int errorNumber) {
  // The message is built before the lock is taken, so the lock covers only the stores.
  std::string text = SystemErrorText(errorNumber);
  std::lock_guard lock(mutex_);
  code_ = errorNumber;
  text_ = std::move(text);
  holdsError_.store(true, std::memory_order_release);
}

void ErrorRecord::RecordEngineError(EngineError code) {
  std::lock_guard lock(mutex_);
  code_ = static_cast<int32_t>(code);
  text_ = EngineErrorText(code);
  holdsError_.store(true, std::memory_order_release);
}

void ErrorRecord::RecordEngineError(EngineError code, std::string text) {
  std::lock_guard lock(mutex_);
  code_ = static_cast<int32_t>(code);
  text_ = std::move(text);
  holdsError_.store(true, std::memory_order_release);
}

void ErrorRecord::Clear() {
  if (!holdsError_.load(std::memory_order_acquire)) return;
  std::lock_guard lock(mutex_);
  code_ = 0;
  text_.clear();
  holdsError_.store(false, std::memory_order_release);
}

ErrorRecord::Snapshot ErrorRecord::Read() const {
  std::lock_guard lock(mutex_);
  // The code and the text are copied together under the lock, so they always match.
  return Snapshot{code_, text_};
}

}  // namespace undel
