// The copy of a run of volume bytes into an output file, in pieces of at
// most 64 KiB through one buffer, with the save worker's polling point and
// progress between pieces.
#ifndef UNDELEX_ENGINE_SAVE_PIECE_COPY_H_
#define UNDELEX_ENGINE_SAVE_PIECE_COPY_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/error_record.h"
#include "engine/save/output_file.h"
#include "engine/scanner.h"
#include "engine/volume_reader.h"

namespace undel {

inline constexpr size_t kCopyPieceBytes = 65536;

enum class CopyOutcome { kCopied, kStopped, kWriteFailed };

class PieceCopier {
 public:
  PieceCopier(Scanner& scanner, VolumeReader& volume, ErrorRecord& errors,
              uint32_t bytesPerSector);

  // Copies `length` bytes from byte `start` of the volume (nullopt: a
  // position that cannot be addressed) to `out`. Each piece is read as
  // whole sectors into the zeroed buffer; a piece that cannot be read is
  // written as zeros, its error recorded by the reader. `written` grows by
  // each piece and becomes the save position. A failed write is recorded.
  CopyOutcome Copy(std::optional<uint64_t> start, uint64_t length,
                   OutputFile& out, uint64_t& written);

  // Writes `length` zero bytes to `out` (a hole of a sparse file, or what
  // lies past the data's valid length), in the same pieces and with the
  // same polling, progress and failure handling as Copy.
  CopyOutcome WriteZeros(uint64_t length, OutputFile& out, uint64_t& written);

  // Writes `bytes` (data the caller has put together, such as a
  // decompressed unit) with the same progress and failure handling.
  CopyOutcome WriteBytes(std::span<const std::byte> bytes, OutputFile& out,
                         uint64_t& written);

 private:
  Scanner& scanner_;
  VolumeReader& volume_;
  ErrorRecord& errors_;
  uint32_t bytesPerSector_;
  std::vector<std::byte> buffer_;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_PIECE_COPY_H_
