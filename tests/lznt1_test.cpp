// LZNT1 units built by hand: one named case per rule of the format.
#include "engine/ntfs/lznt1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace undel::ntfs {
namespace {

constexpr size_t kUnitBytes = 2 * kLznt1ChunkBytes;

// A compressed chunk: its header (signature 3, compressed flag, stored size
// minus 3) and `data`.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& data) {
  const uint16_t header = uint16_t(0xB000 | (data.size() - 1));
  std::vector<uint8_t> chunk = {uint8_t(header), uint8_t(header >> 8)};
  chunk.insert(chunk.end(), data.begin(), data.end());
  return chunk;
}

std::vector<uint8_t> Join(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<uint8_t> Literals(const std::string& text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i % 8 == 0) out.push_back(0x00);  // tag: eight literals
    out.push_back(uint8_t(text[i]));
  }
  return out;
}

struct UnitCase {
  const char* name;
  std::vector<uint8_t> stored;
  bool decoded;
  // Expected output bytes at given positions; the rest of the unit is zero.
  std::vector<std::pair<size_t, std::string>> expected = {};
};
void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

class Lznt1Unit : public ::testing::TestWithParam<UnitCase> {};

TEST_P(Lznt1Unit, DecodesOrRefuses) {
  const UnitCase& c = GetParam();
  std::vector<std::byte> unit(kUnitBytes, std::byte{0x5A});
  const bool decoded =
      DecompressLznt1Unit(std::as_bytes(std::span(c.stored)), unit);
  EXPECT_EQ(decoded, c.decoded);
  if (!decoded) return;
  std::vector<char> want(kUnitBytes, 0);
  for (const auto& [at, text] : c.expected) {
    std::copy(text.begin(), text.end(), want.begin() + at);
  }
  for (size_t i = 0; i < kUnitBytes; ++i) {
    ASSERT_EQ(char(unit[i]), want[i]) << "byte " << i;
  }
}

const std::string kChunkOfX(kLznt1ChunkBytes, 'x');

INSTANTIATE_TEST_SUITE_P(
    Chunks, Lznt1Unit,
    ::testing::Values(
        UnitCase{"EndMarkerGivesZeros", {0x00, 0x00}, true},
        UnitCase{"NothingStoredGivesZeros", {}, true},
        UnitCase{"LiteralsThenZeros",
                 Compressed(Literals("abc")),
                 true,
                 {{0, "abc"}}},
        // 0x3FFF: signature 3, not compressed, 4096 bytes stored.
        UnitCase{"UncompressedChunk",
                 Join({{0xFF, 0x3F}, std::vector<uint8_t>(4096, 'x')}),
                 true,
                 {{0, kChunkOfX}}},
        // Tag 0b10: 'a', then offset 1 length 10 (token 10 - 3 = 7).
        UnitCase{"BackReferenceRepeatsThePreviousByte",
                 Compressed({0x02, 'a', 0x07, 0x00}),
                 true,
                 {{0, std::string(11, 'a')}}},
        // At position 1 the length has 12 bits: 4095 more bytes fill the
        // chunk exactly.
        UnitCase{"MaximalLengthFillsTheChunk",
                 Compressed({0x02, 'x', 0xFC, 0x0F}),
                 true,
                 {{0, kChunkOfX}}},
        UnitCase{"LengthPastTheChunkIsDamage",
                 Compressed({0x02, 'x', 0xFD, 0x0F}), false},
        UnitCase{"BackReferenceAtChunkStartIsDamage",
                 Compressed({0x01, 0x00, 0x00}), false},
        // Offset 2 from position 1.
        UnitCase{"OffsetBeforeChunkStartIsDamage",
                 Compressed({0x02, 'a', 0x00, 0x10}), false},
        // Past 16 bytes the offset takes 5 bits: token 0x8000 is offset 17,
        // length 3, back to the chunk's first bytes.
        UnitCase{"OffsetBitsGrowWithThePosition",
                 Compressed(Join({Literals("abcdefghijklmnop"),
                                  {0x02, 'q', 0x00, 0x80}})),
                 true,
                 {{0, "abcdefghijklmnopqabc"}}},
        UnitCase{"ChunkHeaderPastTheStoredBytesIsDamage",
                 {0x10, 0xB0, 0x00, 'a'},
                 false},
        UnitCase{"BackReferenceCutOffIsDamage", Compressed({0x02, 'a', 0x07}),
                 false},
        UnitCase{
            "OtherSignatureIsDamage", {0x03, 0xA0, 0x00, 'a', 'b', 'c'}, false},
        UnitCase{"SecondChunkFillsTheSecondSlot",
                 Join({Compressed(Literals("ab")), Compressed(Literals("cd"))}),
                 true,
                 {{0, "ab"}, {kLznt1ChunkBytes, "cd"}}},
        UnitCase{"ChunkPastTheUnitIsIgnored",
                 Join({Compressed(Literals("a")), Compressed(Literals("b")),
                       Compressed(Literals("c"))}),
                 true,
                 {{0, "a"}, {kLznt1ChunkBytes, "b"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace undel::ntfs
