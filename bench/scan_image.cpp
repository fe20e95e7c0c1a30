// Scans a FAT image through the engine's exports only, as a caller of
// libundelcore.so does, and prints what it found: a stand-in for the command
// line's scan when measuring. Prints one line per listed item with --list.
//
//   scan_image IMAGE [--list]
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "interfaces/entry_fields.h"
#include "interfaces/undelcore.h"

namespace {

std::u16string Widen(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c != '\0'; ++c) {
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
  }
  return wide;
}

std::string Narrow(const char16_t* text) {
  std::string out;
  for (const char16_t* c = text; *c != u'\0'; ++c) {
    const char32_t unit = *c;
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
  }
  return out;
}

struct Totals {
  uint64_t files = 0, folders = 0, deletedFiles = 0, deletedFolders = 0;
};

void Walk(ResultNode* node, const std::string& parentPath, bool list,
          Totals& totals) {
  char16_t buffer[kUndelTextBuffer];
  for (; node != nullptr; node = node->nextSibling) {
    if (!node->isListed) continue;
    char16_t* text = buffer;
    GetDictionaryName(node->entry, &text);
    const std::string path =
        parentPath.empty() ? Narrow(buffer) : parentPath + "/" + Narrow(buffer);
    const bool isDirectory = node->isDirectory != 0;
    const bool isDeleted = node->isDeleted != 0;
    (isDirectory ? totals.folders : totals.files) += 1;
    if (isDeleted)
      (isDirectory ? totals.deletedFolders : totals.deletedFiles) += 1;
    if (list) {
      void* raw = nullptr;
      ExtentList* extents = nullptr;
      uint64_t freeClusters = 0, totalClusters = 0, firstCluster = 0;
      GetpFileAttr(node->entry, &raw, &extents, &freeClusters, &totalClusters,
                   &firstCluster);
      const uint32_t size =
          raw != nullptr ? undel::ReadDirEntryAt(raw).size : 0;
      std::printf("%s\t%s\t%u\t%llu/%llu\t%llu\t%s\n",
                  isDeleted ? "deleted" : "live", isDirectory ? "dir" : "file",
                  size, static_cast<unsigned long long>(freeClusters),
                  static_cast<unsigned long long>(totalClusters),
                  static_cast<unsigned long long>(firstCluster), path.c_str());
    }
    if (node->firstChild != nullptr) Walk(node->firstChild, path, list, totals);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scan_image IMAGE [--list]\n");
    return 2;
  }
  const bool list = argc > 2 && std::strcmp(argv[2], "--list") == 0;
  const std::u16string image = Widen(argv[1]);

  const auto started = std::chrono::steady_clock::now();
  SetNtfs(0);
  if (ProcFat(u"ROOT", image.c_str(), 0) != 1) {
    std::fprintf(stderr, "scan_image: the scan did not start\n");
    return 1;
  }
  uint64_t position = 0, end = 0, files = 0, folders = 0;
  char16_t nameBuffer[kUndelTextBuffer];
  char16_t* name = nameBuffer;
  int32_t phase = 0;
  uint8_t finished = 0;
  for (;;) {
    GetProgress(&position, &end, &files, &folders, &name, &phase, &finished);
    if (finished) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double scanSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
          .count();

  int32_t code = 0;
  char16_t errorBuffer[kUndelTextBuffer] = {};
  char16_t* errorText = errorBuffer;
  GetLastEngineError(&code, &errorText);
  if (code != 0) {
    std::fprintf(stderr, "scan_image: %s (%d)\n", Narrow(errorBuffer).c_str(),
                 code);
    return 1;
  }

  Totals totals;
  ResultNode* root = nullptr;
  if (GetTreeFirst(&root) == 1 && root->firstChild != nullptr) {
    Walk(root->firstChild, "", list, totals);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr,
               "scan %.3f s, %llu files (%llu deleted), %llu folders (%llu "
               "deleted), progress %llu/%llu, peak RSS %ld KiB\n",
               scanSeconds, static_cast<unsigned long long>(totals.files),
               static_cast<unsigned long long>(totals.deletedFiles),
               static_cast<unsigned long long>(totals.folders),
               static_cast<unsigned long long>(totals.deletedFolders),
               static_cast<unsigned long long>(position),
               static_cast<unsigned long long>(end), usage.ru_maxrss);
  return 0;
}
