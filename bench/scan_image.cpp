// Scans an NTFS, FAT or exFAT image through the engine's exports only, as a
// caller of libundelcore.so does, and prints what it found: a stand-in for
// the command line's scan when measuring. Prints one line per listed item
// with --list.
//
//   scan_image IMAGE [--list]
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "interfaces/entry_fields.h"
#include "interfaces/undelcore.h"

namespace {

// Each byte becomes one UTF-16 code unit of the same value, so a path byte 0xE9 reaches the engine
// as U+00E9.
std::u16string Widen(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c != '\0'; ++c) {
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
  }
  return wide;
}

// Encodes each UTF-16 unit on its own as one to three UTF-8 bytes, chosen by its range; U+00E9
// takes the two-byte branch: 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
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

// Whether the boot sector names NTFS (the OEM name at byte 3); anything else
// goes to the FAT scanner, which tells FAT from exFAT itself.
bool IsNtfsImage(const char* path) {
  char oemName[8] = {};
  std::ifstream image(path, std::ios::binary);
  image.seekg(3);
  image.read(oemName, sizeof oemName);
  // A path that cannot be opened, or that is too short to hold the name, leaves the stream failed,
  // so the result is false and the image goes to the FAT scanner.
  return image && std::memcmp(oemName, "NTFS    ", sizeof oemName) == 0;
}

// Counts of listed items only, split by kind and by the engine's deleted mark.
struct Totals {
  uint64_t files = 0, folders = 0, deletedFiles = 0, deletedFolders = 0;
};

// Walks one sibling chain and recurses into each child chain, so a single call at the root's first
// child covers the whole tree; parentPath stays empty when nothing is listed.
void Walk(ResultNode* node, const std::string& parentPath, bool list,
          Totals& totals) {
  char16_t buffer[kUndelTextBuffer];
  for (; node != nullptr; node = node->nextSibling) {
    // An unlisted item is skipped together with everything below it, because the recursion at the
    // end of the loop body is never reached.
    if (!node->isListed) continue;
    // Paths are made only for a listing: counting alone is the walk a
    // caller cannot avoid, not a cost of the scan.
    std::string path;
    if (list) {
      char16_t* text = buffer;
      // The name is read back from buffer, which every sibling reuses, so Narrow copies it out
      // before the next call.
      GetDictionaryName(node->entry, &text);
      path = parentPath.empty() ? Narrow(buffer)
                                : parentPath + "/" + Narrow(buffer);
    }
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
      // The size is 0 for an entry whose raw record the engine does not hand back.
      const uint32_t size =
          raw != nullptr ? undel::ReadDirEntryAt(raw).size : 0;
      std::printf("%s\t%s\t%u\t%llu/%llu\t%llu\t%s\n",
                  isDeleted ? "deleted" : "live", isDirectory ? "dir" : "file",
                  size, static_cast<unsigned long long>(freeClusters),
                  static_cast<unsigned long long>(totalClusters),
                  static_cast<unsigned long long>(firstCluster), path.c_str());
    }
    // The children get this item's path as their parent, so listed paths nest as "a/b/c".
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

  // The timing starts before the boot-sector check, so it covers the check, the scan start and the
  // polling.
  const auto started = std::chrono::steady_clock::now();
  const bool ntfs = IsNtfsImage(argv[1]);
  SetNtfs(ntfs ? 1 : 0);
  const uint8_t scanStarted = ntfs ? ProcNtfs(u"ROOT", image.c_str(), 0, 0)
                                    : ProcFat(u"ROOT", image.c_str(), 0);
  // Only a return of exactly 1 counts as a started scan.
  if (scanStarted != 1) {
    std::fprintf(stderr, "scan_image: the scan did not start\n");
    return 1;
  }
  uint64_t position = 0, end = 0, files = 0, folders = 0;
  char16_t nameBuffer[kUndelTextBuffer];
  char16_t* name = nameBuffer;
  int32_t phase = 0;
  uint8_t finished = 0;
  // Polls every millisecond until finished; position and end keep the values of the last poll, and
  // the summary prints them.
  for (;;) {
    GetProgress(&position, &end, &files, &folders, &name, &phase, &finished);
    if (finished) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double scanSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
          .count();

  int32_t code = 0;
  char16_t errorBuffer[kUndelTextBuffer] = {};
  char16_t* errorText = errorBuffer;
  // The error is read only once the scan has finished; a nonzero code ends the program with status
  // 1 and no totals.
  GetLastEngineError(&code, &errorText);
  if (code != 0) {
    std::fprintf(stderr, "scan_image: %s (%d)\n", Narrow(errorBuffer).c_str(),
                 code);
    return 1;
  }

  Totals totals;
  ResultNode* root = nullptr;
  // The root itself is not counted. A root without children leaves every total at zero.
  if (GetTreeFirst(&root) == 1 && root->firstChild != nullptr) {
    Walk(root->firstChild, "", list, totals);
  }
  rusage usage{};
  // Peak resident size of this process; on Linux ru_maxrss is given in kilobytes.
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
