// The copy of a run of volume bytes into a sink (the file being recovered,
// or the window of a read in place), in pieces of at most 64 KiB through one
// buffer, with the sink's polling point between pieces, counting what could
// not be read. One copier serves one thread.
#ifndef UNDELEX_ENGINE_SAVE_PIECE_COPY_H_
#define UNDELEX_ENGINE_SAVE_PIECE_COPY_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/error_record.h"
#include "engine/save/byte_sink.h"
#include "engine/volume_reader.h"

namespace undel {

inline constexpr size_t kCopyPieceBytes = 65536;

// kFailed: the sink refused bytes (a failed write), or the source has gone (a
// device removed, an image cut short while it was read); recorded in the error
// record. kSourceEnded: the run reaches past the end of the source (an image
// cut short, a device smaller than its volume claims); what the source holds
// was written, nothing beyond it.
enum class CopyOutcome { kCopied, kStopped, kFailed, kSourceEnded };

class PieceCopier {
 public:
  PieceCopier(VolumeReader& volume, ErrorRecord& errors,
              uint32_t bytesPerSector);

  // Copies `length` bytes from byte `start` of the volume (nullopt: a
  // position that cannot be addressed) to `sink`. Each piece is read as
  // whole sectors into the zeroed buffer; a piece that cannot be read is
  // read again sector by sector, and the sectors that still fail are
  // written as zeros and counted as unreadable. The copy ends early with
  // kSourceEnded where the source ends. `written`, the file offset
  // reached, grows by each piece, and by the bytes the sink passes over
  // unread. A failed write is recorded; so is a source that has gone,
  // which fails the copy rather than writing zeros for every byte that is
  // left.
  CopyOutcome Copy(std::optional<uint64_t> start, uint64_t length,
                   ByteSink& sink, uint64_t& written);

  // Bytes written as zeros because they could not be read, since the last
  // ResetUnreadable(); a saver adds the bytes it could not reach at all.
  uint64_t unreadableBytes() const { return unreadableBytes_; }
  void CountUnreadable(uint64_t bytes) { unreadableBytes_ += bytes; }
  void ResetUnreadable() { unreadableBytes_ = 0; }

  // Writes `length` zero bytes to `sink` (a hole of a sparse file, or what
  // lies past the data's valid length), in the same pieces and with the
  // same polling and failure handling as Copy.
  CopyOutcome WriteZeros(uint64_t length, ByteSink& sink, uint64_t& written);

  // Writes `bytes` (data the caller has put together, such as a
  // decompressed unit) with the same polling and failure handling.
  CopyOutcome WriteBytes(std::span<const std::byte> bytes, ByteSink& sink,
                         uint64_t& written);

  // Passes over the front of the next `length` bytes that `sink` has no
  // use for; answers how many that were.
  uint64_t PassOverUnneeded(uint64_t length, ByteSink& sink, uint64_t& written);

 private:
  VolumeReader& volume_;
  ErrorRecord& errors_;
  uint32_t bytesPerSector_;
  std::vector<std::byte> buffer_;  // kCopyPieceBytes once made
  uint64_t unreadableBytes_ = 0;

  // Makes the piece buffer at the first use (a copier that only hands
  // over bytes the caller put together needs none).
  void EnsureBuffer();
  // Hands one piece to the sink and moves `written` on; a failed write is
  // recorded and answers false.
  bool WritePiece(std::span<const std::byte> piece, ByteSink& sink,
                  uint64_t& written);
  // Records that the source has gone; the copy fails.
  CopyOutcome SourceGone();
  // Reads `piece` (whole sectors) at `position` again sector by sector
  // after the whole read failed; counts the bytes of `wanted` that still
  // cannot be read.
  void ReadSectorBySector(uint64_t position, std::span<std::byte> piece,
                          size_t wanted);
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_SAVE_PIECE_COPY_H_
