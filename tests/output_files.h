// What a recovery wrote: every regular file below its target folder, by
// its path from there, with the SHA-256 of its bytes, for comparing with
// the fixtures' manifests.
#ifndef UNDELEX_TESTS_OUTPUT_FILES_H_
#define UNDELEX_TESTS_OUTPUT_FILES_H_

#include <filesystem>
#include <map>
#include <string>

#include "tests/fixtures.h"
#include "tests/sha256.h"

namespace undel::testing {

inline std::map<std::string, std::string> OutputFiles(
    const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& item :
       std::filesystem::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) {
      files[std::filesystem::relative(item.path(), folder).string()] =
          Sha256Hex(ReadFile(item.path()));
    }
  }
  return files;
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_OUTPUT_FILES_H_
