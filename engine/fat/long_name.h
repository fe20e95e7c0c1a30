// Long file names of FAT directories, gathered from their 32-byte pieces.
//
// The pieces stand in front of their short entry, last piece first. The
// collector takes every piece it meets in front of what it holds so far,
// without checking sequence numbers or checksums: the checksum covers the
// short name's first byte, which deletion overwrites, and a deleted file
// should keep its long name when its pieces survive.
#ifndef UNDELEX_ENGINE_FAT_LONG_NAME_H_
#define UNDELEX_ENGINE_FAT_LONG_NAME_H_

#include <cstddef>
#include <span>
#include <string>

#include "engine/fat/directory_entry.h"

namespace undel::fat {

// UTF-16 code units held by one piece: 5 at 0x01, 6 at 0x0E, 2 at 0x1C.
inline constexpr size_t kUnitsPerPiece = 13;

class LongNameCollector {
 public:
  // Puts the 13 units of a piece (attribute byte 0x0F) in front of the name.
  void TakePiece(std::span<const std::byte, kDirEntrySize> piece);
  // The units collected, up to the first 0x0000 (the 0xFFFF padding after it
  // is not part of the name).
  std::u16string Name() const;
  bool empty() const { return pieces_.empty(); }
  // Drops the oldest pieces (the end of the name) beyond the newest `count`.
  // The deep pass keeps a pending name across clusters, where a long run of
  // data that reads as pieces would otherwise grow it without bound.
  void KeepNewestPieces(size_t count);
  void Clear() { pieces_.clear(); }

 private:
  // The pieces in the order they were read, 13 units each; the name begins
  // with the piece read last. (Appending keeps a long run of pieces linear.)
  std::u16string pieces_;
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_LONG_NAME_H_
