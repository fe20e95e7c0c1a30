// Hand-built on-disk bytes for tests, every offset named at the call site.
#ifndef UNDELEX_TESTS_BYTE_BUILDER_H_
#define UNDELEX_TESTS_BYTE_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace undel::testing {

inline void PutLe(std::vector<uint8_t>& bytes, size_t offset, uint64_t value,
                  size_t width) {
  if (bytes.size() < offset + width) bytes.resize(offset + width);
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}
inline void PutU8(std::vector<uint8_t>& b, size_t o, uint8_t v) { PutLe(b, o, v, 1); }
inline void PutU16(std::vector<uint8_t>& b, size_t o, uint16_t v) { PutLe(b, o, v, 2); }
inline void PutU32(std::vector<uint8_t>& b, size_t o, uint32_t v) { PutLe(b, o, v, 4); }
inline void PutU64(std::vector<uint8_t>& b, size_t o, uint64_t v) { PutLe(b, o, v, 8); }
inline void PutText(std::vector<uint8_t>& b, size_t o, const char* text) {
  const size_t n = std::strlen(text);
  if (b.size() < o + n) b.resize(o + n);
  std::memcpy(b.data() + o, text, n);
}

inline std::span<const std::byte> AsBytes(const std::vector<uint8_t>& bytes) {
  return std::as_bytes(std::span(bytes));
}

// An NTFS boot sector with the given geometry and everything else valid.
inline std::vector<uint8_t> NtfsBootSector(uint16_t bytesPerSector = 512,
                                           uint8_t sectorsPerCluster = 8,
                                           int8_t clustersPerRecord = -10) {
  std::vector<uint8_t> sector(512, 0);
  PutU8(sector, 0x00, 0xEB);
  PutU8(sector, 0x01, 0x52);
  PutU8(sector, 0x02, 0x90);
  PutText(sector, 0x03, "NTFS    ");               // OEM identifier
  PutU16(sector, 0x0B, bytesPerSector);             // bytes per sector
  PutU8(sector, 0x0D, sectorsPerCluster);           // sectors per cluster
  PutU8(sector, 0x15, 0xF8);                        // media descriptor
  PutU64(sector, 0x28, 65535);                      // total sectors
  PutU64(sector, 0x30, 4);                          // $MFT cluster
  PutU64(sector, 0x38, 2);                          // $MFTMirr cluster
  PutU8(sector, 0x40, uint8_t(clustersPerRecord));  // clusters per record
  PutU8(sector, 0x44, 1);                           // clusters per index block
  PutU64(sector, 0x48, 0x1234567890ABCDEFull);      // serial number
  PutU16(sector, 0x1FE, 0xAA55);                    // boot signature
  return sector;
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_BYTE_BUILDER_H_
