// The read in place: a byte range of a found file's data, produced by the
// same saver code that a recovery writes the file with, into the caller's
// buffer. Runs on the caller's threads, several at once and beside a save.
// No exception leaves an export.
#include <cerrno>
#include <memory>
#include <span>

#include "engine/engine.h"
#include "engine/error_record.h"
#include "engine/exports/savers.h"
#include "engine/save/range_sink.h"
#include "interfaces/undelcore.h"

namespace {

using undel::DataEnd;
using undel::Engine;
using undel::Scanner;

int32_t ReadInPlace(const ResultNode* file, uint64_t offset,
                    std::span<std::byte> buffer, uint32_t& bytesRead,
                    uint64_t& unreadableBytes) {
  Engine& engine = undel::TheEngine();
  Scanner& scanner = engine.Active();
  const auto hold = scanner.HoldResultsForRead();
  // A scan rewrites the tree as it goes; a handle not of the current tree
  // is not followed at all.
  if (scanner.ScanActive()) return EBUSY;
  if (!scanner.HoldsNode(file)) return ESTALE;
  if (file->isDirectory) return EISDIR;
  if (!scanner.volumeReader().isOpen()) return EBADF;
  // The read's failures go to a record of its own: the engine's record
  // tells of scans and saves, which may run beside it.
  undel::ErrorRecord errors;
  const std::unique_ptr<undel::FileSaver> saver =
      undel::MakeSaver(engine, scanner, errors);
  undel::RangeSink sink(offset, buffer);
  const DataEnd end = saver->WriteFileData(*file, sink);
  if (end != DataEnd::kWritten) {
    const int32_t code = errors.Read().code;
    return code != 0 ? code : EIO;
  }
  bytesRead = static_cast<uint32_t>(sink.filled());
  unreadableBytes = saver->UnreadableBytes();
  return 0;
}

}  // namespace

extern "C" {

int32_t ReadFoundFile(const ResultNode* file, uint64_t offset, void* buffer,
                      uint32_t length, uint32_t* bytesRead,
                      uint64_t* unreadableBytes) {
  uint32_t got = 0;
  uint64_t unreadable = 0;
  int32_t code = EINVAL;
  if (file != nullptr && (buffer != nullptr || length == 0)) {
    try {
      code = ReadInPlace(
          file, offset,
          std::span(static_cast<std::byte*>(buffer), size_t{length}), got,
          unreadable);
    } catch (...) {
      code = ENOMEM;
    }
  }
  if (bytesRead) *bytesRead = code == 0 ? got : 0;
  if (unreadableBytes) *unreadableBytes = code == 0 ? unreadable : 0;
  return code;
}

uint8_t FoundFileReused(const ResultNode* file) {
  if (file == nullptr || file->isDirectory) return 0;
  try {
    Scanner& scanner = undel::TheEngine().Active();
    const auto hold = scanner.HoldResultsForRead();
    if (scanner.ScanActive() || !scanner.HoldsNode(file)) return 0;
    return scanner.results().ClustersReused(*file) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
