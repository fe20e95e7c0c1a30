// LZNT1, the compression NTFS applies to a compressed attribute's data,
// one compression unit at a time.
//
// A compressed unit is a series of chunks, each standing for up to 4096
// bytes of the unit: a 2-byte header (low 12 bits: the chunk's stored size
// minus 3; bits 12-14: the signature 3; bit 15: the data is compressed),
// then the stored bytes. A header of 0 ends the unit early. Compressed
// chunk data is a series of groups: a tag byte whose bits, from the least
// significant, tell whether each of the next eight items is a literal byte
// or a 2-byte back-reference (length and offset into the chunk's output so
// far; the offset takes more bits as the position in the chunk grows).
//
// Pure functions on spans: no I/O. Safe for concurrent use.
#ifndef UNDELEX_ENGINE_NTFS_LZNT1_H_
#define UNDELEX_ENGINE_NTFS_LZNT1_H_

#include <cstddef>
#include <span>

namespace undel::ntfs {

// Bytes of output one chunk stands for.
inline constexpr size_t kLznt1ChunkBytes = 4096;

// Decompresses the unit stored in `stored` into `unit` (the unit's whole
// output space). Chunk k fills bytes [4096 k, 4096 k + 4096) of `unit`;
// whatever no chunk fills (after an end header, after the stored bytes, the
// rest of a chunk that stands for fewer bytes) is zero. False when the
// chunks are damaged: a header with another signature or a size past the
// stored bytes, a back-reference at a chunk's start, reaching before it or
// past its 4096 bytes, or a chunk whose output does not fit in `unit`.
// `unit` is then left partly written.
bool DecompressLznt1Unit(std::span<const std::byte> stored,
                         std::span<std::byte> unit);

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_LZNT1_H_
