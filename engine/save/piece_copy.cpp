#include "engine/save/piece_copy.h"

#include <algorithm>
#include <cerrno>
#include <span>

namespace undel {

PieceCopier::PieceCopier(VolumeReader& volume, ErrorRecord& errors,
                         uint32_t bytesPerSector)
    : volume_(volume),
      errors_(errors),
      // Sector sizes are powers of two up to 4096, so a piece rounded up to
      // whole sectors still fits the buffer.
      bytesPerSector_(bytesPerSector == 0 || bytesPerSector > kCopyPieceBytes
                          ? 512
                          : bytesPerSector) {}

void PieceCopier::EnsureBuffer() {
  // A read in place of resident data, or of compressed units, never needs
  // it: most reads of small files are spared 64 KiB of zeroing.
  if (buffer_.empty()) buffer_.resize(kCopyPieceBytes);
}

uint64_t PieceCopier::PassOverUnneeded(uint64_t length, ByteSink& sink,
                                       uint64_t& written) {
  const uint64_t unneeded = sink.Unneeded(length);
  if (unneeded != 0) {
    sink.PassOver(unneeded);
    written += unneeded;
  }
  return unneeded;
}

CopyOutcome PieceCopier::Copy(std::optional<uint64_t> start, uint64_t length,
                              ByteSink& sink, uint64_t& written) {
  EnsureBuffer();
  // 0: a source whose size cannot be told; its end shows as failed reads.
  const uint64_t sourceBytes = volume_.SizeInBytes();
  for (uint64_t offset = 0; offset < length;) {
    if (sink.StopRequested()) return CopyOutcome::kStopped;
    // What the sink does not take is not read: a read in place reaches the
    // window it wants without reading the file's bytes before it.
    if (const uint64_t unneeded =
            PassOverUnneeded(length - offset, sink, written);
        unneeded != 0) {
      offset += unneeded;
      continue;
    }
    size_t piece = static_cast<size_t>(
        std::min<uint64_t>(sink.Needed(length - offset), kCopyPieceBytes));
    if (!start || *start > UINT64_MAX - offset) {
      errors_.RecordSystemError(EOVERFLOW);
      return CopyOutcome::kSourceEnded;
    }
    const uint64_t position = *start + offset;
    if (sourceBytes != 0 &&
        sourceBytes - std::min(position, sourceBytes) < piece) {
      // Nothing past the source's end is written: zeros standing in for
      // bytes that were never there would pass for the file's data. An end
      // that moved since the source was opened is a source gone.
      volume_.NoteOutOfReach(position, length - offset);
      if (volume_.sourceGone()) return SourceGone();
      if (position >= sourceBytes) return CopyOutcome::kSourceEnded;
      piece = static_cast<size_t>(sourceBytes - position);
    }
    const size_t readSize =
        std::min(kCopyPieceBytes, (piece + bytesPerSector_ - 1) /
                                      bytesPerSector_ * bytesPerSector_);
    const std::span<std::byte> read = std::span(buffer_).first(readSize);
    std::fill(read.begin(), read.end(), std::byte{0});
    if (!volume_.ReadAt(position, read)) {
      if (volume_.sourceGone()) return SourceGone();
      ReadSectorBySector(position, read, piece);
      if (volume_.sourceGone()) return SourceGone();
    }
    if (!WritePiece(std::span(buffer_).first(piece), sink, written)) {
      return CopyOutcome::kFailed;
    }
    offset += piece;
  }
  return CopyOutcome::kCopied;
}

CopyOutcome PieceCopier::SourceGone() {
  errors_.RecordEngineError(EngineError::kSourceGone);
  return CopyOutcome::kFailed;
}

bool PieceCopier::WritePiece(std::span<const std::byte> piece, ByteSink& sink,
                             uint64_t& written) {
  if (const int error = sink.Take(piece); error != 0) {
    errors_.RecordSystemError(error);
    return false;
  }
  written += piece.size();
  return true;
}

void PieceCopier::ReadSectorBySector(uint64_t position,
                                     std::span<std::byte> piece,
                                     size_t wanted) {
  for (size_t at = 0; at < wanted; at += bytesPerSector_) {
    const std::span<std::byte> sector =
        piece.subspan(at, std::min<size_t>(bytesPerSector_, piece.size() - at));
    // A short read at the source's end fails the whole sector: the part of
    // it that is there is read on its own.
    if (volume_.ReadAt(position + at, sector)) continue;
    const size_t inFile = std::min<size_t>(sector.size(), wanted - at);
    std::fill(sector.begin(), sector.end(), std::byte{0});
    if (inFile < sector.size() &&
        volume_.ReadAt(position + at, sector.first(inFile))) {
      continue;
    }
    unreadableBytes_ += inFile;
  }
}

CopyOutcome PieceCopier::WriteZeros(uint64_t length, ByteSink& sink,
                                    uint64_t& written) {
  EnsureBuffer();
  std::fill(buffer_.begin(), buffer_.end(), std::byte{0});
  for (uint64_t offset = 0; offset < length;) {
    if (sink.StopRequested()) return CopyOutcome::kStopped;
    if (const uint64_t unneeded =
            PassOverUnneeded(length - offset, sink, written);
        unneeded != 0) {
      offset += unneeded;
      continue;
    }
    const size_t piece = static_cast<size_t>(
        std::min<uint64_t>(sink.Needed(length - offset), kCopyPieceBytes));
    if (!WritePiece(std::span(buffer_).first(piece), sink, written)) {
      return CopyOutcome::kFailed;
    }
    offset += piece;
  }
  return CopyOutcome::kCopied;
}

CopyOutcome PieceCopier::WriteBytes(std::span<const std::byte> bytes,
                                    ByteSink& sink, uint64_t& written) {
  if (sink.StopRequested()) return CopyOutcome::kStopped;
  return WritePiece(bytes, sink, written) ? CopyOutcome::kCopied
                                          : CopyOutcome::kFailed;
}

}  // namespace undel
