/*
 * Gives the tests scratch folders and fixture data. TempDir makes a fresh folder with mkdtemp and
 * removes it recursively when destroyed. FixtureImage streams each zstd image from the data folder
 * into one process-wide TempDir the first time it is asked for, and caches the path under a mutex.
 * LoadManifest parses a tab-separated manifest into ManifestItem values, and HasNote and
 * ListedAsInManifest read their comma-separated tags. WriteFile and ReadFile move whole files as
 * bytes.
 */
#include "tests/fixtures.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zstd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace undel::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern =
      (fs::temp_directory_path() / "undelex-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern string itself becomes the new
  // folder's path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

void Decompress(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + from.string());
  std::ofstream out(to, std::ios::binary);
  std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> stream(
      ZSTD_createDStream(), ZSTD_freeDStream);
  std::vector<char> inBuffer(ZSTD_DStreamInSize());
  std::vector<char> outBuffer(ZSTD_DStreamOutSize());
  // The read that hits end of file clears the stream's good state, but gcount still holds its
  // bytes, so they are decompressed in that same pass before the loop stops.
  while (in) {
    in.read(inBuffer.data(), static_cast<std::streamsize>(inBuffer.size()));
    ZSTD_inBuffer input{inBuffer.data(), static_cast<size_t>(in.gcount()), 0};
    // One input block may yield more than one output buffer, so decompression repeats until all of
    // it is consumed.
    while (input.pos < input.size) {
      ZSTD_outBuffer output{outBuffer.data(), outBuffer.size(), 0};
      const size_t result =
          ZSTD_decompressStream(stream.get(), &output, &input);
      if (ZSTD_isError(result)) {
        throw std::runtime_error("corrupt fixture " + from.string());
      }
      out.write(outBuffer.data(), static_cast<std::streamsize>(output.pos));
    }
  }
  if (!out) throw std::runtime_error("cannot write " + to.string());
}

}  // namespace

fs::path FixtureImage(std::string_view name) {
  static std::mutex mutex;
  // Function-local statics are set up once even with concurrent callers and live until process
  // exit, so every unpacked image stays until then. The lock is held across unpacking so one name
  // is never unpacked twice, and a failed unpack records nothing, leaving the next call to try
  // again.
  static TempDir folder;
  static std::map<std::string, fs::path, std::less<>> unpacked;
  std::lock_guard lock(mutex);
  if (auto found = unpacked.find(name); found != unpacked.end()) {
    return found->second;
  }
  const fs::path image = folder.path() / (std::string(name) + ".img");
  Decompress(fs::path(UNDEL_TEST_DATA_DIR) / (std::string(name) + ".img.zst"),
             image);
  unpacked.emplace(std::string(name), image);
  return image;
}

// A tag matches a whole entry or an entry's name before "=". With notes "orphan-of=7,unicode", the
// tags "orphan-of" and "unicode" match but "orphan" does not.
bool ManifestItem::HasNote(std::string_view tag) const {
  std::stringstream tags(notes);
  std::string one;
  while (std::getline(tags, one, ',')) {
    if (one == tag || one.starts_with(std::string(tag) + "=")) return true;
  }
  return false;
}

std::vector<ManifestItem> LoadManifest(std::string_view name) {
  const fs::path file =
      fs::path(UNDEL_TEST_DATA_DIR) / (std::string(name) + ".manifest.tsv");
  std::ifstream in(file);
  if (!in) throw std::runtime_error("missing manifest " + file.string());
  std::vector<ManifestItem> items;
  std::string line;
  // The header line is dropped unread. Blank lines are skipped, a line with fewer than eight
  // columns throws, and std::stoull throws on a size that is not a number.
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> columns;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\t')) columns.push_back(field);
    if (columns.size() < 8)
      throw std::runtime_error("bad manifest line: " + line);
    ManifestItem item;
    item.deleted = columns[0] == "deleted";
    item.isDirectory = columns[1] == "dir";
    item.size = std::stoull(columns[2]);
    item.sha256 = columns[3];
    item.mtime = columns[4];
    item.record = columns[5];
    item.path = columns[6];
    item.notes = columns[7];
    if (columns.size() > 8) item.atime = columns[8];
    items.push_back(std::move(item));
  }
  return items;
}

ManifestItem ManifestItemAt(std::string_view name, std::string_view path) {
  // The manifest is read again on each call, and the first item with that path is returned.
  for (ManifestItem& item : LoadManifest(name)) {
    if (item.path == path) return std::move(item);
  }
  return {};
}

bool ListedAsInManifest(const ManifestItem& item) {
  if (item.isDirectory) return false;
  for (const char* note :
       {"overwritten", "record-reused", "reused-fragments", "lost", "orphan",
        "first-char-lost", "unicode", "reformatted"}) {
    if (item.HasNote(note)) return false;
  }
  // These substring checks catch the tags even when a value follows "=", as in "orphan-of=7",
  // which the exact tag list above does not cover.
  if (item.notes.find("shown=") != std::string::npos) return false;
  if (item.notes.find("orphan-of") != std::string::npos) return false;
  // Any byte at or above 0x80 means the UTF-8 name is not plain ASCII.
  for (const char c : item.path) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open yields an end iterator at once, so an unreadable file gives an
  // empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace undel::testing
