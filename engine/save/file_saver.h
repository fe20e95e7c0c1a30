// What a save worker needs of a file system: a file's size and the copy of
// its data from the scanned volume to an output file.
#ifndef UNDELEX_ENGINE_SAVE_FILE_SAVER_H_
#define UNDELEX_ENGINE_SAVE_FILE_SAVER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "interfaces/records.h"

namespace undel {

class FileSaver {
 public:
  virtual ~FileSaver() = default;
  // The bytes of the file's data.
  virtual uint64_t FileSize(const ResultNode& file) const = 0;
  // Writes the data of `file` to a new file at `outputPath`, reporting the
  // progress of the copy under `shownName`. Counts the file as saved and
  // answers true when it was written in full; a failure is recorded in the
  // error record. Runs on the save worker.
  virtual bool CopyFileData(const ResultNode& file,
                            const std::string& outputPath,
                            std::u16string_view shownName) = 0;
  // Bytes of the file the last CopyFileData wrote as zeros because they
  // could not be read (bad sectors), or left out because they lie past
  // the end of the source. A file with such bytes is kept, damaged.
  virtual uint64_t UnreadableBytes() const = 0;
};

// The name a node is saved under: its long name, else its short name (""
// when it has neither).
std::u16string_view SavedNameOf(const ResultNode& node, int32_t entryKind);

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_FILE_SAVER_H_
