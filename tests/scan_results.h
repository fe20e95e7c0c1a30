// Runs a scan through the engine's exports and gathers the result tree by
// path, for tests that compare it with a fixture's manifest.
#ifndef UNDELEX_TESTS_SCAN_RESULTS_H_
#define UNDELEX_TESTS_SCAN_RESULTS_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "interfaces/undelcore.h"

namespace undel::testing {

struct FoundItem {
  ResultNode* node = nullptr;
  void* entry = nullptr;
  bool isDeleted = false;
  bool isDirectory = false;
  bool isListed = false;
  uint64_t size = 0;
  std::string created;   // YYYY-MM-DDTHH:MM:SS
  std::string modified;  // YYYY-MM-DDTHH:MM:SS
  uint64_t freeClusters = 0;
  uint64_t totalClusters = 0;
  uint64_t firstCluster = 0;
  std::vector<Extent> extents;
  uint32_t recordNumber = 0;    // NTFS
  uint64_t recordPosition = 0;  // NTFS
};

struct ScanOutcome {
  bool ended = false;  // false: the scan did not end within the wait
  int32_t errorCode = 0;
  std::string errorText;
  uint64_t filesFound = 0;
  uint64_t foldersFound = 0;
  // The progress fields GetProgress reported at the end.
  uint64_t progressPos = 0;
  uint64_t progressMax = 0;
  int32_t phase = 0;
  std::string rootName;
  // Every node below the root, listed or not, by its path from the root
  // ("Documents/a.txt"); a second node on the same path gets " #2" added.
  std::map<std::string, FoundItem> items;
};

// The three NTFS scans the console offers.
enum class NtfsScanKind { kQuick, kFull, kUnformat };

// Runs an NTFS scan of `image` (a quick one unless told) and gathers what it
// found.
ScanOutcome ScanNtfs(const std::filesystem::path& image,
                     const std::u16string& rootName = u"ROOT",
                     NtfsScanKind kind = NtfsScanKind::kQuick);

// The bytes an NTFS item's extents say it holds, read from a volume image
// of 512-byte sectors, 4 KiB clusters and 1 KiB records: resident data from
// its record (with the record's sector tails restored), else its clusters,
// holes as zeros (compressed data stays as stored).
std::vector<uint8_t> NtfsContentOf(const std::filesystem::path& image,
                                   const FoundItem& item);

// A FILETIME as YYYY-MM-DDTHH:MM:SS (UTC).
std::string FileTimeText(uint64_t fileTime);

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_SCAN_RESULTS_H_
