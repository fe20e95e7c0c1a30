#include "engine/ntfs/lznt1.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/bytes.h"

namespace undel::ntfs {
namespace {

constexpr uint16_t kStoredSizeMask = 0x0FFF;
constexpr unsigned kSignatureShift = 12;
constexpr uint16_t kSignatureMask = 0x7;
constexpr uint16_t kChunkSignature = 3;
constexpr uint16_t kCompressedFlag = 0x8000;
constexpr size_t kHeaderBytes = 2;
constexpr size_t kShortestMatch = 3;

// Decodes one compressed chunk's data into `out` (the chunk's 4096-byte
// slot, or less at the end of the unit). False on a damaged item.
bool DecompressChunk(std::span<const std::byte> data,
                     std::span<std::byte> out) {
  const LeReader reader(data);
  size_t in = 0;
  size_t produced = 0;
  while (in < data.size()) {
    const uint8_t tag = *reader.U8(in++);
    for (unsigned item = 0; item < 8 && in < data.size(); ++item) {
      if ((tag & (1u << item)) == 0) {
        if (produced >= out.size()) return false;  // past the chunk's slot
        out[produced++] = data[in++];
        continue;
      }
      const std::optional<uint16_t> token = reader.U16(in);
      if (!token) return false;  // a back-reference cut off by the chunk's end
      in += 2;
      // A back-reference needs output before it in this chunk.
      if (produced == 0) return false;
      // The offset field has as many bits as the position in the chunk
      // needs (at least 4); the length field the rest of the 16.
      unsigned offsetBits = 4;
      for (size_t reach = (produced - 1) >> 4; reach != 0; reach >>= 1) {
        ++offsetBits;
      }
      const unsigned lengthBits = 16 - offsetBits;
      const size_t length =
          (*token & ((1u << lengthBits) - 1)) + kShortestMatch;
      const size_t offset = (size_t{*token} >> lengthBits) + 1;
      if (offset > produced) return false;  // before the chunk's start
      if (length > out.size() - produced) return false;  // past its slot
      // The source may overlap what is being written (a run of a repeated
      // pattern): bytes are copied one at a time, in order.
      for (size_t i = 0; i < length; ++i, ++produced) {
        out[produced] = out[produced - offset];
      }
    }
  }
  return true;
}

}  // namespace

bool DecompressLznt1Unit(std::span<const std::byte> stored,
                         std::span<std::byte> unit) {
  std::fill(unit.begin(), unit.end(), std::byte{0});
  const LeReader reader(stored);
  size_t in = 0;
  for (size_t slot = 0; slot < unit.size(); slot += kLznt1ChunkBytes) {
    const std::optional<uint16_t> header = reader.U16(in);
    // The stored bytes may end without an end header when the chunks fill
    // the clusters exactly.
    if (!header || *header == 0) return true;
    if (((*header >> kSignatureShift) & kSignatureMask) != kChunkSignature) {
      return false;
    }
    const size_t dataBytes = (*header & kStoredSizeMask) + size_t{1};
    const std::optional<std::span<const std::byte>> data =
        reader.Slice(in + kHeaderBytes, dataBytes);
    if (!data) return false;  // the chunk reaches past the stored bytes
    in += kHeaderBytes + dataBytes;
    const std::span<std::byte> out =
        unit.subspan(slot, std::min(kLznt1ChunkBytes, unit.size() - slot));
    if ((*header & kCompressedFlag) == 0) {
      // Stored as it is.
      if (dataBytes > out.size()) return false;
      std::copy(data->begin(), data->end(), out.begin());
    } else if (!DecompressChunk(*data, out)) {
      return false;
    }
  }
  // Every slot is filled; what follows in the last cluster is slack.
  return true;
}

}  // namespace undel::ntfs
