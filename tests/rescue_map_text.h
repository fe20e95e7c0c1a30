// ddrescue maps written by hand for the tests: a bad block placed over a
// chosen file (tests/cluster_layout.h finds where its clusters lie).
#ifndef UNDELEX_TESTS_RESCUE_MAP_TEXT_H_
#define UNDELEX_TESTS_RESCUE_MAP_TEXT_H_

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace undel::testing {

// A position or a size as ddrescue writes it ("0x1F400").
inline std::string Hex(uint64_t value) {
  char text[24] = {};
  std::snprintf(text, sizeof text, "0x%" PRIX64, value);
  return text;
}

// The block rows of a map of an image of `imageBytes` bytes that was read
// whole but for the `length` bytes at `bad`.
inline std::string OneBadBlockRows(uint64_t bad, uint64_t length,
                                   uint64_t imageBytes) {
  return Hex(0) + " " + Hex(bad) + " +\n" + Hex(bad) + " " + Hex(length) +
         " -\n" + Hex(bad + length) + " " + Hex(imageBytes - bad - length) +
         " +\n";
}

// A whole map, its rescue finished, of an image of `imageBytes` bytes read
// whole but for the `length` bytes at `bad`.
inline std::string OneBadBlockMap(uint64_t bad, uint64_t length,
                                  uint64_t imageBytes) {
  return "# Mapfile\n0 + 1\n" + OneBadBlockRows(bad, length, imageBytes);
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_RESCUE_MAP_TEXT_H_
