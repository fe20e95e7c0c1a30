// The drive exports as the tests call them: UTF-8 in, UTF-8 out. Needs
// only the shared library's exports, so that tests through the exports and
// tests of the command line ask the same way.
#ifndef UNDELEX_TESTS_DRIVE_QUERIES_H_
#define UNDELEX_TESTS_DRIVE_QUERIES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/undelcore.h"
#include "tests/wide_text.h"

namespace undel::testing {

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
  char16_t volume[kUndelTextBuffer] = {};
  char16_t fileSystem[kUndelFsNameBuffer] = {};
  char16_t* volumeSlot = volume;
  char16_t* fileSystemSlot = fileSystem;
  const std::u16string wide = Wide(path);
  info.result =
      GetDriverInfo(wide.c_str(), &volumeSlot, &fileSystemSlot,
                    &info.totalBytes, &info.freeToCaller, &info.freeBytes);
  info.volumeName = Utf8(volume);
  info.fileSystem = Utf8(fileSystem);
  return info;
}

// What GetPartitionInfo answers for one entry of a partition table.
struct PartitionEntry {
  std::string tableKind;
  uint32_t number = 0;
  std::string volumePath;
  std::string fileSystem;
  uint64_t start = 0;
  uint64_t length = 0;
  uint8_t state = 0;
};

// Every entry GetPartitionInfo gives for `source`, in its order.
inline std::vector<PartitionEntry> PartitionEntries(const std::string& source) {
  std::vector<PartitionEntry> entries;
  const std::u16string wide = Wide(source);
  for (uint32_t index = 0;; ++index) {
    char16_t kind[kUndelTextBuffer] = {};
    char16_t path[kUndelTextBuffer] = {};
    char16_t fileSystem[kUndelFsNameBuffer] = {};
    char16_t* kindSlot = kind;
    char16_t* pathSlot = path;
    char16_t* fileSystemSlot = fileSystem;
    PartitionEntry entry;
    if (GetPartitionInfo(wide.c_str(), index, &kindSlot, &entry.number,
                         &pathSlot, &fileSystemSlot, &entry.start,
                         &entry.length, &entry.state) == 0) {
      return entries;
    }
    entry.tableKind = Utf8(kind);
    entry.volumePath = Utf8(path);
    entry.fileSystem = Utf8(fileSystem);
    entries.push_back(entry);
  }
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_DRIVE_QUERIES_H_
