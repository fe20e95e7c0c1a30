// The drive exports as the drive tests call them: UTF-8 in, UTF-8 out.
#ifndef UNDELEX_TESTS_DRIVE_QUERIES_H_
#define UNDELEX_TESTS_DRIVE_QUERIES_H_

#include <cstdint>
#include <string>

#include "cli/text.h"
#include "interfaces/undelcore.h"

namespace undel::testing {

inline std::u16string Wide(const std::string& text) {
  return *undel::cli::Utf8ToUtf16(text);
}

// What GetDriverInfo answers for one path.
struct Info {
  uint8_t result = 0;
  std::string volumeName;
  std::string fileSystem;
  uint64_t totalBytes = 0;
  uint64_t freeToCaller = 0;
  uint64_t freeBytes = 0;
};

inline Info DriverInfo(const std::string& path) {
  Info info;
  undel::cli::EngineText volume;
  undel::cli::EngineText fileSystem;
  const std::u16string wide = Wide(path);
  info.result =
      GetDriverInfo(wide.c_str(), volume.slot(), fileSystem.slot(),
                    &info.totalBytes, &info.freeToCaller, &info.freeBytes);
  info.volumeName = volume.utf8();
  info.fileSystem = fileSystem.utf8();
  return info;
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_DRIVE_QUERIES_H_
