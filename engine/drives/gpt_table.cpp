/*
 * Reads a GUID partition table: ParseGptHeader checks a header block's signature, CRC and layout,
 * and the header's entryArrayBytes tells the caller how many bytes of entry array to read from
 * entriesLba and hand to ParseGptEntries. ParseGptEntries checks that array against the header's
 * entriesCrc before taking any entry, so the header must be parsed first. GptCrc32 is the checksum
 * both steps use. IsProtectiveMbr tests sector 0 for the MBR that marks a disk as GPT. Every
 * refusal is a bare nullopt or false, without the failed check named.
 */
#include "engine/drives/gpt_table.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "engine/bytes.h"

namespace undel::drives {
namespace {

// Fields of the GPT header block, as the format lays them out.
constexpr size_t kSignatureOffset = 0;
constexpr size_t kHeaderSizeOffset = 12;
constexpr size_t kHeaderCrcOffset = 16;
constexpr size_t kMyLbaOffset = 24;
constexpr size_t kEntriesLbaOffset = 72;
constexpr size_t kEntryCountOffset = 80;
constexpr size_t kEntrySizeOffset = 84;
constexpr size_t kEntriesCrcOffset = 88;
// 92 is the entries CRC offset 88 plus its 4 bytes: a header any shorter cannot hold every field
// read below.
constexpr uint32_t kMinHeaderSize = 92;
// Entries shorter than 128 bytes cannot hold the LBA fields read at offsets 32 and 40.
constexpr uint32_t kMinEntrySize = 128;
constexpr std::array<uint8_t, 8> kSignature = {'E', 'F', 'I', ' ',
                                               'P', 'A', 'R', 'T'};

// Entry fields.
constexpr size_t kTypeGuidOffset = 0;
constexpr size_t kTypeGuidSize = 16;
constexpr size_t kFirstLbaOffset = 32;
constexpr size_t kLastLbaOffset = 40;

// MBR fields.
constexpr size_t kMbrEntriesOffset = 0x1BE;
constexpr size_t kMbrEntrySize = 16;
constexpr size_t kMbrTypeOffset = 4;
constexpr size_t kMbrMarkOffset = 0x1FE;
constexpr uint8_t kProtectiveType = 0xEE;

}  // namespace

uint32_t GptCrc32(std::span<const std::byte> bytes) {
  // crc32 with no data returns zlib's initial value, which the pieces below are chained from.
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths in uInt: feed large spans in pieces.
  while (!bytes.empty()) {
    // Pieces of 1 GiB fit a uInt; chaining them gives the same CRC as one pass over the whole
    // span.
    const size_t piece = std::min<size_t>(bytes.size(), 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()),
                static_cast<uInt>(piece));
    bytes = bytes.subspan(piece);
  }
  return static_cast<uint32_t>(crc);
}

std::optional<GptHeader> ParseGptHeader(std::span<const std::byte> block) {
  const LeReader reader(block);
  const std::optional<std::span<const std::byte>> signature =
      reader.Slice(kSignatureOffset, kSignature.size());
  if (!signature || !std::equal(signature->begin(), signature->end(),
                                kSignature.begin(), [](std::byte a, uint8_t b) {
                                  return std::to_integer<uint8_t>(a) == b;
                                })) {
    return std::nullopt;
  }
  const std::optional<uint32_t> headerSize = reader.U32(kHeaderSizeOffset);
  const std::optional<uint32_t> headerCrc = reader.U32(kHeaderCrcOffset);
  const std::optional<uint64_t> myLba = reader.U64(kMyLbaOffset);
  const std::optional<uint64_t> entriesLba = reader.U64(kEntriesLbaOffset);
  const std::optional<uint32_t> entryCount = reader.U32(kEntryCountOffset);
  const std::optional<uint32_t> entrySize = reader.U32(kEntrySizeOffset);
  const std::optional<uint32_t> entriesCrc = reader.U32(kEntriesCrcOffset);
  if (!headerSize || !headerCrc || !myLba || !entriesLba || !entryCount ||
      !entrySize || !entriesCrc) {
    return std::nullopt;
  }
  // The header's CRC covers its own size, taken with the CRC field zero;
  // the size lies between the fields this reads and the block's end.
  if (*headerSize < kMinHeaderSize || *headerSize > block.size()) {
    return std::nullopt;
  }
  // The CRC field is zeroed in a copy, so the caller's block is left as it was.
  std::vector<std::byte> covered(block.begin(), block.begin() + *headerSize);
  std::fill_n(covered.begin() + kHeaderCrcOffset, sizeof(uint32_t),
              std::byte{0});
  if (GptCrc32(covered) != *headerCrc) return std::nullopt;
  // Only a header that says it lies at LBA 1, the primary copy, is taken; its entries must start
  // after it.
  if (*myLba != 1 || *entriesLba < 2) return std::nullopt;
  if (*entrySize < kMinEntrySize || *entrySize % 8 != 0 || *entryCount == 0) {
    return std::nullopt;
  }
  GptHeader header{*entriesLba, *entryCount, *entrySize, *entriesCrc};
  // 32-bit count × 32-bit size fits 64 bits; then capped.
  if (header.entryArrayBytes() > kMaxGptEntryArrayBytes) return std::nullopt;
  return header;
}

std::optional<std::vector<GptEntry>> ParseGptEntries(
    std::span<const std::byte> entryArray, const GptHeader& header) {
  // The array must be exactly count times size: 128 entries of 128 bytes are 16384 bytes.
  if (entryArray.size() != header.entryArrayBytes() ||
      GptCrc32(entryArray) != header.entriesCrc) {
    return std::nullopt;
  }
  std::vector<GptEntry> entries;
  for (uint32_t index = 0; index < header.entryCount; ++index) {
    const LeReader entry(
        entryArray.subspan(size_t{index} * header.entrySize, header.entrySize));
    const std::optional<std::span<const std::byte>> type =
        entry.Slice(kTypeGuidOffset, kTypeGuidSize);
    if (!type || std::all_of(type->begin(), type->end(),
                             [](std::byte b) { return b == std::byte{0}; })) {
      // Skipped entries still use up their numbers, so the fourth slot is partition 4 even when
      // the first three are unused.
      continue;  // an unused entry
    }
    const std::optional<uint64_t> first = entry.U64(kFirstLbaOffset);
    const std::optional<uint64_t> last = entry.U64(kLastLbaOffset);
    // One entry with its last LBA before its first refuses the whole table.
    if (!first || !last || *last < *first) return std::nullopt;
    entries.push_back(GptEntry{index + 1, *first, *last});
  }
  return entries;
}

bool IsProtectiveMbr(std::span<const std::byte> sector) {
  const LeReader reader(sector);
  // The 0xAA55 mark is read little-endian from the sector's last two bytes.
  if (reader.U16(kMbrMarkOffset) != 0xAA55) return false;
  // Any one of the four primary slots with type 0xEE makes the MBR protective; the other slots'
  // types do not matter.
  for (size_t i = 0; i < 4; ++i) {
    if (reader.U8(kMbrEntriesOffset + i * kMbrEntrySize + kMbrTypeOffset) ==
        kProtectiveType) {
      return true;
    }
  }
  return false;
}

}  // namespace undel::drives
