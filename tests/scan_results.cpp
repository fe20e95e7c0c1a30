/*
 * Turns an NTFS scan by the engine into test data: ScanNtfs starts the scan, waits for it to end,
 * and copies progress, the last engine error and the result tree into a ScanOutcome. Gather walks
 * that tree into a path-keyed map of FoundItem, taking size, times and extents from each entry's
 * attributes. NtfsContentOf then reads a found file's bytes straight from the image using those
 * extents, and FileTimeText turns the engine's file times into text.
 */
#include "tests/scan_results.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

#include "tests/api_scan_support.h"
#include "tests/wide_text.h"

namespace undel::testing {
namespace {

// The engine writes the entry's name into the UTF-16 buffer, which is then converted to UTF-8.
std::string NameOf(void* entry) {
  char16_t buffer[kUndelTextBuffer];
  char16_t* text = buffer;
  GetDictionaryName(entry, &text);
  return Utf8(buffer);
}

// memcpy reads eight bytes at any alignment, in host byte order.
uint64_t U64At(const void* bytes, size_t offset) {
  uint64_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(bytes) + offset, 8);
  return value;
}

// Every sibling of `first` goes in, and so does every descendant, keyed by its path below
// `prefix`.
void Gather(ResultNode* first, const std::string& prefix, ScanOutcome& out) {
  // Breadth-first with an explicit queue: no recursion on deep trees.
  std::vector<std::pair<ResultNode*, std::string>> pending{{first, prefix}};
  while (!pending.empty()) {
    auto [node, path] = pending.back();
    pending.pop_back();
    for (; node != nullptr; node = node->nextSibling) {
      FoundItem item;
      item.node = node;
      item.entry = node->entry;
      item.isDeleted = node->isDeleted;
      item.isDirectory = node->isDirectory;
      item.isListed = node->isListed;
      void* metadata = nullptr;
      ExtentList* extents = nullptr;
      GetpFileAttr(node->entry, &metadata, &extents, &item.freeClusters,
                   &item.totalClusters, &item.firstCluster);
      item.size = U64At(metadata, 48);
      item.created = FileTimeText(U64At(metadata, 8));
      item.modified = FileTimeText(U64At(metadata, 16));
      for (ExtentItem* e = extents->firstExtent; e != nullptr; e = e->next) {
        item.extents.push_back(*e->extent);
      }
      const auto* ntfs = static_cast<const NtfsEntry*>(node->entry);
      item.recordNumber = ntfs->recordNumber;
      item.recordPosition = ntfs->recordPosition;

      std::string itemPath =
          (path.empty() ? "" : path + "/") + NameOf(node->entry);
      // A repeated path gets a suffix, so that no item is lost: the second "a/b" is stored as "a/b
      // #2" and the third as "a/b #3". Children are still queued under the unsuffixed path.
      std::string key = itemPath;
      for (int n = 2; out.items.count(key); ++n)
        key = itemPath + " #" + std::to_string(n);
      out.items.emplace(key, item);
      // The records are packed: the link is copied, never bound to a
      // reference.
      ResultNode* const firstChild = node->firstChild;
      if (firstChild != nullptr) pending.emplace_back(firstChild, itemPath);
    }
  }
}

}  // namespace

std::vector<uint8_t> NtfsContentOf(const std::filesystem::path& image,
                                   const FoundItem& item) {
  constexpr uint64_t kSectorBytes = 512;
  constexpr uint64_t kClusterBytes = 4096;
  std::ifstream in(image, std::ios::binary);
  std::vector<uint8_t> content;
  // In a resident extent, clusterCount holds the value's offset inside the 1024-byte file record,
  // and a sector is given in place of a cluster.
  if (item.extents.size() == 1 && ExtentIsResident(&item.extents[0])) {
    // Resident: the value inside the file record, once the record's sector
    // tails are restored from its update sequence array.
    std::vector<uint8_t> record(1024);
    in.seekg(ResidentExtentSector(&item.extents[0]) * kSectorBytes);
    in.read(reinterpret_cast<char*>(record.data()),
            std::streamsize(record.size()));
    // The record's bytes 4 and 5 give the update sequence array's offset, little-endian. Entries 1
    // and 2 of that array hold the original last two bytes of the record's first and second
    // 512-byte sectors.
    const size_t array = record[4] | record[5] << 8;
    for (size_t sector = 1; sector <= 2; ++sector) {
      record[sector * kSectorBytes - 2] = record[array + 2 * sector];
      record[sector * kSectorBytes - 1] = record[array + 2 * sector + 1];
    }
    const size_t offset = item.extents[0].clusterCount;
    return std::vector<uint8_t>(record.begin() + offset,
                                record.begin() + offset + item.size);
  }
  // Each extent adds clusterCount × 4096 bytes. For example, extents of 1 and 2 clusters with a
  // size of 10000 read 12288 bytes, which the resize below trims to 10000.
  for (const Extent& extent : item.extents) {
    // A hole reads as zeros; compressed data is not decoded here.
    std::vector<uint8_t> piece(extent.clusterCount * kClusterBytes);
    if (!ExtentIsSparse(&extent)) {
      in.seekg(extent.startCluster * kClusterBytes);
      in.read(reinterpret_cast<char*>(piece.data()),
              std::streamsize(piece.size()));
    }
    content.insert(content.end(), piece.begin(), piece.end());
  }
  content.resize(item.size);
  return content;
}

std::string FileTimeText(uint64_t fileTime) {
  // File times count 100 ns ticks from 1601. For example, this constant plus 10000000 gives one
  // second, which prints as "1970-01-01T00:00:01".
  constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;
  const time_t seconds =
      static_cast<time_t>((fileTime - kUnixEpochAsFileTime) / 10000000);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

ScanOutcome ScanNtfs(const std::filesystem::path& image,
                     const std::u16string& rootName, NtfsScanKind kind) {
  ScanOutcome out;
  const std::u16string widePath = Wide(image);
  SetNtfs(1);
  // A quick scan passes (0, 0), a full scan (1, 0) and an unformat scan (1, 1).
  const uint8_t deepScan = kind == NtfsScanKind::kQuick ? 0 : 1;
  const uint8_t unformatMode = kind == NtfsScanKind::kUnformat ? 1 : 0;
  // If the scan cannot start, or never ends, the outcome is returned with no items.
  if (!ProcNtfs(rootName.c_str(), widePath.c_str(), deepScan, unformatMode)) {
    return out;
  }
  out.ended = WaitForScanEnd();
  if (!out.ended) return out;
  uint8_t finished = 0;
  GetProgress(&out.progressPos, &out.progressMax, &out.filesFound,
              &out.foldersFound, nullptr, &out.phase, &finished);

  const EngineError error = LastEngineError();
  out.errorCode = error.code;
  out.errorText = error.text;

  ResultNode* root = nullptr;
  if (GetTreeFirst(&root)) {
    out.rootName = NameOf(root->entry);
    // The walk starts below the root, so item paths leave out the root's own name, which is kept
    // apart in rootName.
    Gather(root->firstChild, "", out);
  }
  return out;
}

}  // namespace undel::testing
