#include "tests/scan_results.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace undel::testing {
namespace {

std::string Utf8(const char16_t* text) {
  std::string out;
  for (const char16_t* c = text; *c; ++c) {
    uint32_t code = *c;
    if (code >= 0xD800 && code <= 0xDBFF && c[1] >= 0xDC00 && c[1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (c[1] - 0xDC00);
      ++c;
    }
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xF0 | (code >> 18));
      out += char(0x80 | ((code >> 12) & 0x3F));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::string NameOf(void* entry) {
  char16_t buffer[kUndelTextBuffer];
  char16_t* text = buffer;
  GetDictionaryName(entry, &text);
  return Utf8(buffer);
}

uint64_t U64At(const void* bytes, size_t offset) {
  uint64_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(bytes) + offset, 8);
  return value;
}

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

      std::string itemPath = (path.empty() ? "" : path + "/") + NameOf(node->entry);
      std::string key = itemPath;
      for (int n = 2; out.items.count(key); ++n) key = itemPath + " #" + std::to_string(n);
      out.items.emplace(key, item);
      // The records are packed: the link is copied, never bound to a
      // reference.
      ResultNode* const firstChild = node->firstChild;
      if (firstChild != nullptr) pending.emplace_back(firstChild, itemPath);
    }
  }
}

}  // namespace

std::string FileTimeText(uint64_t fileTime) {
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
                     const std::u16string& rootName) {
  ScanOutcome out;
  const std::string path = image.string();
  const std::u16string widePath(path.begin(), path.end());
  SetNtfs(1);
  if (!ProcNtfs(rootName.c_str(), widePath.c_str(), 0, 0)) return out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  uint8_t finished = 0;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    GetProgress(nullptr, nullptr, &out.filesFound, &out.foldersFound, nullptr,
                nullptr, &finished);
  } while (!finished && std::chrono::steady_clock::now() < deadline);
  out.ended = finished;
  if (!finished) return out;

  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  GetLastEngineError(&out.errorCode, &text);
  out.errorText = Utf8(buffer);

  ResultNode* root = nullptr;
  if (GetTreeFirst(&root)) {
    out.rootName = NameOf(root->entry);
    Gather(root->firstChild, "", out);
  }
  return out;
}

}  // namespace undel::testing
