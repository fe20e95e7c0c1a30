#include "engine/save/piece_copy.h"

#include <algorithm>
#include <cerrno>
#include <span>

namespace undel {

PieceCopier::PieceCopier(Scanner& scanner, VolumeReader& volume,
                         ErrorRecord& errors, uint32_t bytesPerSector)
    : scanner_(scanner),
      volume_(volume),
      errors_(errors),
      // Sector sizes are powers of two up to 4096, so a piece rounded up to
      // whole sectors still fits the buffer.
      bytesPerSector_(bytesPerSector == 0 || bytesPerSector > kCopyPieceBytes
                          ? 512
                          : bytesPerSector),
      buffer_(kCopyPieceBytes) {}

CopyOutcome PieceCopier::Copy(std::optional<uint64_t> start, uint64_t length,
                              OutputFile& out, uint64_t& written) {
  for (uint64_t offset = 0; offset < length;) {
    if (scanner_.SavePollPoint()) return CopyOutcome::kStopped;
    const size_t piece = static_cast<size_t>(
        std::min<uint64_t>(length - offset, kCopyPieceBytes));
    const size_t readSize =
        std::min(kCopyPieceBytes, (piece + bytesPerSector_ - 1) /
                                      bytesPerSector_ * bytesPerSector_);
    std::fill(buffer_.begin(), buffer_.end(), std::byte{0});
    if (!start || *start > UINT64_MAX - offset) {
      errors_.RecordSystemError(EOVERFLOW);
    } else {
      // A failed read is recorded by the reader; the zeroed piece stands in.
      volume_.ReadAt(*start + offset, std::span(buffer_).first(readSize));
    }
    if (const int error = out.Write(std::span(buffer_).first(piece));
        error != 0) {
      errors_.RecordSystemError(error);
      return CopyOutcome::kWriteFailed;
    }
    offset += piece;
    written += piece;
    scanner_.SetSavePosition(written);
  }
  return CopyOutcome::kCopied;
}

CopyOutcome PieceCopier::WriteZeros(uint64_t length, OutputFile& out,
                                    uint64_t& written) {
  std::fill(buffer_.begin(), buffer_.end(), std::byte{0});
  for (uint64_t offset = 0; offset < length;) {
    if (scanner_.SavePollPoint()) return CopyOutcome::kStopped;
    const size_t piece = static_cast<size_t>(
        std::min<uint64_t>(length - offset, kCopyPieceBytes));
    if (const int error = out.Write(std::span(buffer_).first(piece));
        error != 0) {
      errors_.RecordSystemError(error);
      return CopyOutcome::kWriteFailed;
    }
    offset += piece;
    written += piece;
    scanner_.SetSavePosition(written);
  }
  return CopyOutcome::kCopied;
}

CopyOutcome PieceCopier::WriteBytes(std::span<const std::byte> bytes,
                                    OutputFile& out, uint64_t& written) {
  if (scanner_.SavePollPoint()) return CopyOutcome::kStopped;
  if (const int error = out.Write(bytes); error != 0) {
    errors_.RecordSystemError(error);
    return CopyOutcome::kWriteFailed;
  }
  written += bytes.size();
  scanner_.SetSavePosition(written);
  return CopyOutcome::kCopied;
}

}  // namespace undel
