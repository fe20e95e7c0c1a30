// Runs whole scans and saves of one volume through the engine's exports, as
// a caller would: start, poll until the end, then save what was found.
// Shared by the damaged-image test and the whole-scan fuzz targets, which
// need exactly this and nothing of GoogleTest.
#ifndef UNDELEX_TESTS_WHOLE_VOLUME_RUN_H_
#define UNDELEX_TESTS_WHOLE_VOLUME_RUN_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "interfaces/undelcore.h"

namespace undel::testing {

enum class ScanKind { kQuick, kFull, kUnformat };

inline std::u16string WidePath(std::string_view path) {
  // Paths made by the tests and the fuzzers are ASCII.
  return std::u16string(path.begin(), path.end());
}

// Polls until the active scanner's scan or save worker has ended. `save`
// picks the save progress. The pause between polls is short: the fuzz
// targets run many tiny scans a second.
inline void WaitForWorkerEnd(bool save) {
  uint8_t finished = 0;
  for (int polls = 0;; ++polls) {
    if (save) {
      GetProgressSave(nullptr, nullptr, nullptr, nullptr, nullptr, &finished);
    } else {
      GetProgress(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  &finished);
    }
    if (finished) return;
    if (polls < 200) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}

// Scans `image` (an image file or any path the volume reader opens) with
// the NTFS or the FAT scanner and waits for the end. The FAT scanner has
// no unformat mode: kUnformat runs its full scan, as the clients do.
// Returns the first top-level node, or null when the tree is empty.
inline ResultNode* ScanWhole(std::string_view image, bool ntfs, ScanKind kind) {
  const std::u16string path = WidePath(image);
  const uint8_t deep = kind == ScanKind::kQuick ? 0 : 1;
  SetNtfs(ntfs ? 1 : 0);
  const uint8_t started =
      ntfs ? ProcNtfs(u"ROOT", path.c_str(), kind == ScanKind::kFull ? 1 : 0,
                      kind == ScanKind::kUnformat ? 1 : 0)
           : ProcFat(u"ROOT", path.c_str(), deep);
  if (!started) return nullptr;
  WaitForWorkerEnd(false);
  ResultNode* root = nullptr;
  return GetTreeFirst(&root) ? root : nullptr;
}

// The files of the tree in depth-first order, at most `limit` of them
// (the walk is a loop: trees from damaged volumes can be deep).
inline std::vector<ResultNode*> FirstFiles(ResultNode* root, size_t limit) {
  std::vector<ResultNode*> files;
  std::vector<ResultNode*> pending;
  for (ResultNode* top = root; top != nullptr; top = top->nextSibling) {
    pending.push_back(top);
  }
  std::vector<ResultNode*> order(pending.rbegin(), pending.rend());
  while (!order.empty() && files.size() < limit) {
    ResultNode* node = order.back();
    order.pop_back();
    if (!node->isDirectory) files.push_back(node);
    std::vector<ResultNode*> children;
    for (ResultNode* child = node->firstChild; child != nullptr;
         child = child->nextSibling) {
      children.push_back(child);
    }
    order.insert(order.end(), children.rbegin(), children.rend());
  }
  return files;
}

// Saves each of `files` (live or deleted) into `target` through
// SaveMenuFile, waiting for each save's end. Returns the files saved.
inline uint64_t SaveEach(const std::vector<ResultNode*>& files,
                         std::string_view target) {
  const std::u16string folder = WidePath(target);
  uint64_t saved = 0;
  for (ResultNode* file : files) {
    if (!SaveMenuFile(folder.c_str(), file, 1)) continue;
    WaitForWorkerEnd(true);
    uint64_t count = 0;
    GetProgressSave(nullptr, nullptr, &count, nullptr, nullptr, nullptr);
    saved += count;
  }
  return saved;
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_WHOLE_VOLUME_RUN_H_
