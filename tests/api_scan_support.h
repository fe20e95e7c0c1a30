// Scans, saves and result trees through the engine's exports, as the tests
// that use the shared library drive them: start a scan, poll until its end,
// walk and name what it found, save it and ask what each save did. Every
// wait gives up after two minutes, so that a hung worker fails its test
// instead of the whole run.
#ifndef UNDELEX_TESTS_API_SCAN_SUPPORT_H_
#define UNDELEX_TESTS_API_SCAN_SUPPORT_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "interfaces/undelcore.h"
#include "tests/wide_text.h"

namespace undel::testing {

inline constexpr std::chrono::minutes kWorkerWaitLimit{2};

// Polls the scan progress until the worker reports its end; false when it
// did not end within `limit`.
inline bool WaitForScanEnd(std::chrono::seconds limit = kWorkerWaitLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  uint8_t finished = 0;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    GetProgress(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                &finished);
  } while (!finished && std::chrono::steady_clock::now() < deadline);
  return finished != 0;
}

// Scans `volume` (an image, or a partition path below one) with the NTFS or
// the FAT scanner, `deep` with the pass over free clusters and `unformat`
// (NTFS only) looking for an older MFT, and waits for the end. Returns the
// first top-level node, or null when the scan did not start, did not end
// or left an empty tree.
inline ResultNode* ScanToEnd(const std::filesystem::path& volume, bool ntfs,
                             bool deep = false, bool unformat = false) {
  const std::u16string path = Wide(volume);
  SetNtfs(ntfs ? 1 : 0);
  const uint8_t started =
      ntfs ? ProcNtfs(u"ROOT", path.c_str(), deep ? 1 : 0, unformat ? 1 : 0)
           : ProcFat(u"ROOT", path.c_str(), deep ? 1 : 0);
  if (!started || !WaitForScanEnd()) return nullptr;
  ResultNode* root = nullptr;
  return GetTreeFirst(&root) ? root : nullptr;
}

// What the save progress says at the end of a save.
struct SaveCounts {
  uint64_t filesSaved = 0;
  uint64_t foldersCreated = 0;
  bool finished = false;  // false: the save did not end within the wait
};

inline SaveCounts ReadSaveCounts() {
  SaveCounts counts;
  uint8_t finished = 0;
  GetProgressSave(nullptr, nullptr, &counts.filesSaved, &counts.foldersCreated,
                  nullptr, &finished);
  counts.finished = finished != 0;
  return counts;
}

// Polls the save progress until the save worker reports its end.
inline SaveCounts WaitForSave() {
  const auto deadline = std::chrono::steady_clock::now() + kWorkerWaitLimit;
  SaveCounts counts;
  while (!(counts = ReadSaveCounts()).finished &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return counts;
}

// The name the engine shows for `node`, its non-ASCII characters as '?':
// tests find items by path only where the path is ASCII and match the
// others by their contents.
inline std::string NodeName(const ResultNode* node) {
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  GetDictionaryName(node->entry, &text);
  std::string ascii;
  for (const char16_t* p = buffer; *p != 0; ++p) {
    ascii += *p < 0x80 ? static_cast<char>(*p) : '?';
  }
  return ascii;
}

// The name the engine shows for `node` in UTF-8, every character kept.
inline std::string NodeNameUtf8(const ResultNode* node) {
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  GetDictionaryName(node->entry, &text);
  return Utf8(buffer);
}

// The node at `path` ("Documents/a.txt") below `root`, or null. Of two
// children of the same name the last one counts.
inline ResultNode* FindNode(ResultNode* root, std::string_view path) {
  ResultNode* current = root;
  size_t begin = 0;
  while (current != nullptr && begin <= path.size()) {
    const size_t slash = path.find('/', begin);
    const std::string_view part = path.substr(begin, slash - begin);
    ResultNode* found = nullptr;
    for (ResultNode* child = current->firstChild; child != nullptr;
         child = child->nextSibling) {
      if (NodeName(child) == part) found = child;
    }
    current = found;
    if (slash == std::string_view::npos) break;
    begin = slash + 1;
  }
  return current;
}

// Every file node below `root`, listed or not (a loop: trees can be deep).
inline std::vector<ResultNode*> FileNodes(ResultNode* root) {
  std::vector<ResultNode*> files;
  std::vector<ResultNode*> pending{root};
  while (!pending.empty()) {
    ResultNode* node = pending.back();
    pending.pop_back();
    for (ResultNode* child = node->firstChild; child != nullptr;
         child = child->nextSibling) {
      if (child->isDirectory) {
        pending.push_back(child);
      } else {
        files.push_back(child);
      }
    }
  }
  return files;
}

// Where the last save wrote `file`, relative to its target, in UTF-8 (""
// when it wrote nothing there).
inline std::string SavedPath(ResultNode* file) {
  const uint32_t length = GetSavedPath(file, nullptr, 0);
  std::u16string path(length + 1, u'\0');
  if (length == 0 || GetSavedPath(file, path.data(), length + 1) != length) {
    return "";
  }
  path.resize(length);
  return Utf8(path);
}

// The outcome code of the last save of `file`, and its unreadable bytes.
inline int32_t SaveOutcome(ResultNode* file, uint64_t* unreadable = nullptr) {
  int32_t outcome = 0;
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  GetSaveOutcome(file, &outcome, unreadable, &text);
  return outcome;
}

// The engine's last error: its code, and its text in UTF-8.
struct EngineError {
  int32_t code = 0;
  std::string text;
};

inline EngineError LastEngineError() {
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  EngineError error;
  GetLastEngineError(&error.code, &text);
  error.text = Utf8(buffer);
  return error;
}

// One of the last scan's damage counts (GetScanDamage); UINT64_MAX when the
// export refuses the kind, which no expected count equals.
inline uint64_t ScanDamageCount(int32_t kind) {
  uint64_t count = 0;
  return GetScanDamage(kind, &count) == 1 ? count : UINT64_MAX;
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_API_SCAN_SUPPORT_H_
