// Bounds-checked little-endian reads from on-disk bytes.
//
// Every integer the engine takes from a volume goes through LeReader: a read
// that would cross the end of the bytes yields std::nullopt instead of
// touching memory outside them. Buffers are never cast to structs.
#ifndef UNDELEX_ENGINE_BYTES_H_
#define UNDELEX_ENGINE_BYTES_H_

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace undel {

class LeReader {
 public:
  explicit LeReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }
  std::span<const std::byte> bytes() const { return bytes_; }

  // True when [offset, offset + length) lies inside the bytes. Written so
  // that no sum can wrap.
  bool Contains(size_t offset, size_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }

  // Reads an unsigned or signed integer of sizeof(T) bytes at `offset`.
  template <std::integral T>
  std::optional<T> Read(size_t offset) const {
    if (!Contains(offset, sizeof(T))) return std::nullopt;
    std::make_unsigned_t<T> value = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // One load: compilers do not merge the byte loop below into one, and
      // a scan reads millions of fields.
      std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    } else {
      for (size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<std::make_unsigned_t<T>>(
                     std::to_integer<uint8_t>(bytes_[offset + i]))
                 << (8 * i);
      }
    }
    return static_cast<T>(value);
  }

  std::optional<uint8_t> U8(size_t offset) const { return Read<uint8_t>(offset); }
  std::optional<int8_t> I8(size_t offset) const { return Read<int8_t>(offset); }
  std::optional<uint16_t> U16(size_t offset) const { return Read<uint16_t>(offset); }
  std::optional<uint32_t> U32(size_t offset) const { return Read<uint32_t>(offset); }
  std::optional<uint64_t> U64(size_t offset) const { return Read<uint64_t>(offset); }

  // The sub-range [offset, offset + length), when it lies inside the bytes.
  std::optional<std::span<const std::byte>> Slice(size_t offset,
                                                  size_t length) const {
    if (!Contains(offset, length)) return std::nullopt;
    return bytes_.subspan(offset, length);
  }

 private:
  std::span<const std::byte> bytes_;
};

}  // namespace undel

#endif  // UNDELEX_ENGINE_BYTES_H_
