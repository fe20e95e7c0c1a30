// The GUID partition table read from its primary header and entry array.
//
// libblkid reads GPT too, but it drops every entry that lies outside the
// header's usable area and refuses the whole table when that area reaches
// past the end of the source. An image of a disk that ddrescue did not read
// to its end is exactly that: the primary header and entries at its start
// are intact, the backup at the end is missing. The engine reads such a
// table itself and checks every entry against the source's size.
//
// The decoders do no I/O: they take the bytes and give a result.
#ifndef UNDELEX_ENGINE_DRIVES_GPT_TABLE_H_
#define UNDELEX_ENGINE_DRIVES_GPT_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace undel::drives {

// GPT sizes are counted in logical blocks: 512 bytes on most disks, 4096
// on "4K native" ones (many external USB drives). An image file does not
// say which its disk had; the block size is the one at whose LBA 1 a valid
// header lies (the header names its own LBA). These are tried in order.
inline constexpr uint64_t kGptBlockSizes[] = {512, 4096, 1024, 2048};
inline constexpr uint64_t kGptBlockBytes = 512;  // the protective MBR
// The largest entry array read: 128 entries of 128 bytes is the usual
// size; no real table comes near this.
inline constexpr uint64_t kMaxGptEntryArrayBytes = 1 << 20;

struct GptHeader {
  uint64_t entriesLba = 0;
  uint32_t entryCount = 0;
  uint32_t entrySize = 0;
  uint32_t entriesCrc = 0;

  uint64_t entryArrayBytes() const { return uint64_t{entryCount} * entrySize; }
};

// The primary header from the block at LBA 1. nullopt when it is not a GPT
// header ("EFI PART"), its size or its CRC does not check out, it does not
// say it lies at LBA 1, or its entry array is not one this reads (entries
// smaller than 128 bytes or not a multiple of 8, no entries, an array
// larger than kMaxGptEntryArrayBytes, or one starting inside the header).
std::optional<GptHeader> ParseGptHeader(std::span<const std::byte> block);

struct GptEntry {
  uint32_t number = 0;  // the entry's place in the array, from 1
  uint64_t firstLba = 0;
  uint64_t lastLba = 0;  // inclusive
};

// The used entries (a type GUID other than zero) of an entry array, in
// array order. nullopt when the array's CRC differs from the header's or
// its size does not match, or an entry ends before it starts.
std::optional<std::vector<GptEntry>> ParseGptEntries(
    std::span<const std::byte> entryArray, const GptHeader& header);

// Whether an MBR sector is a protective MBR: the 0x55AA mark and an entry
// of type 0xEE.
bool IsProtectiveMbr(std::span<const std::byte> sector);

// CRC-32 as GPT uses it (IEEE 802.3).
uint32_t GptCrc32(std::span<const std::byte> bytes);

}  // namespace undel::drives

#endif  // UNDELEX_ENGINE_DRIVES_GPT_TABLE_H_
