// What a save worker and a read in place need of a file system: a file's
// size and the production of its bytes from the scanned volume into a sink.
#ifndef UNDELEX_ENGINE_SAVE_FILE_SAVER_H_
#define UNDELEX_ENGINE_SAVE_FILE_SAVER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/save/byte_sink.h"
#include "interfaces/records.h"

namespace undel {

// How the production of a file's bytes ended.
enum class DataEnd {
  kWritten,  // every byte the sink wanted was handed over
  kStopped,  // the sink's polling point asked for a stop
  kFailed,   // the sink refused bytes, or the source has gone (recorded)
  kDamaged,  // the file's data cannot be made (a compressed unit that does
             // not decompress, a record that does not read): the file fails
};

// One saver serves one thread: a save worker, or one read in place. Savers
// of one scanner may run on several threads at once; they only read the
// tree, the geometry and the volume.
class FileSaver {
 public:
  virtual ~FileSaver() = default;
  // The bytes of the file's data.
  virtual uint64_t FileSize(const ResultNode& file) const = 0;
  // Hands the bytes of `file` to `sink` first to last, passing over what
  // the sink has no use for: the bytes a recovery writes. A failure is
  // recorded in the saver's error record.
  virtual DataEnd WriteFileData(const ResultNode& file, ByteSink& sink) = 0;
  // Bytes of the file the last WriteFileData handed over as zeros because
  // they could not be read (bad sectors), or left out because they lie
  // past the end of the source; only those the sink wanted count. A file
  // with such bytes is kept, damaged.
  virtual uint64_t UnreadableBytes() const = 0;
};

// The name a node is saved under: its long name, else its short name (""
// when it has neither).
std::u16string_view SavedNameOf(const ResultNode& node, int32_t entryKind);

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_FILE_SAVER_H_
