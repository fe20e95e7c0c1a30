/*
 * Gathers the UTF-16 units of long-name pieces into one string in reading order, and reads them
 * back newest piece first, stopping at the first zero unit.
 */
#include "engine/fat/long_name.h"

#include <array>

#include "engine/bytes.h"

namespace undel::fat {
namespace {

// Where the units of a piece lie: (offset, count).
constexpr std::array<std::pair<size_t, size_t>, 3> kUnitRanges = {{
    {0x01, 5},
    {0x0E, 6},
    {0x1C, 2},
}};

}  // namespace

void LongNameCollector::TakePiece(
    std::span<const std::byte, kDirEntrySize> piece) {
  const LeReader reader(piece);
  for (const auto& [offset, count] : kUnitRanges) {
    for (size_t i = 0; i < count; ++i) {
      // The highest read starts at 0x1C + 2 = 0x1E, so its two bytes end exactly at the 32-byte
      // size of a piece.
      pieces_.push_back(static_cast<char16_t>(*reader.U16(offset + 2 * i)));
    }
  }
}

void LongNameCollector::KeepNewestPieces(size_t count) {
  const size_t pieces = pieces_.size() / kUnitsPerPiece;
  // For example, with 5 pieces held and a count of 3, the first 26 units, which are the 2 oldest
  // pieces, are erased.
  if (pieces > count) pieces_.erase(0, (pieces - count) * kUnitsPerPiece);
}

std::u16string LongNameCollector::Name() const {
  std::u16string name;
  // Pieces are walked from the last one read backwards, with the units inside each piece in
  // forward order. A zero unit ends the whole name, even in the middle of a piece.
  for (size_t end = pieces_.size(); end >= kUnitsPerPiece;
       end -= kUnitsPerPiece) {
    for (size_t i = end - kUnitsPerPiece; i < end; ++i) {
      if (pieces_[i] == u'\0') return name;
      name.push_back(pieces_[i]);
    }
  }
  return name;
}

}  // namespace undel::fat
