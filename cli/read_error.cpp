/*
 * Gives words to the two engine codes that are not errno values; any other code is passed to
 * strerror.
 */
#include "cli/read_error.h"

#include <cstring>

namespace undel::cli {

std::string ReadErrorText(int32_t code) {
  switch (code) {
    case kCompressedDataBadCode:
      return "its compressed data cannot be decompressed (a recovery fails "
             "it too)";
    case kSourceGoneCode:
      return "the source went away while it was read";
    default:
      return std::strerror(code);
  }
}

}  // namespace undel::cli
