// Fixture images for the tests: the committed compressed images of
// tests/data, unpacked on demand, and their manifests.
#ifndef UNDELEX_TESTS_FIXTURES_H_
#define UNDELEX_TESTS_FIXTURES_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace undel::testing {

// A folder of its own below the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Unpacks tests/data/<name>.img.zst into a temporary folder (once per
// process) and returns the image's path.
std::filesystem::path FixtureImage(std::string_view name);

// One line of a fixture's manifest.
struct ManifestItem {
  bool deleted = false;
  bool isDirectory = false;
  uint64_t size = 0;
  std::string sha256;  // "-" for folders
  std::string mtime;   // YYYY-MM-DDTHH:MM:SS
  std::string record;  // MFT record (NTFS) or first cluster (FAT), or "-"
  std::string path;    // from the volume root, "/"-separated
  std::string notes;   // comma-separated tags, or "-"
  std::string atime;   // YYYY-MM-DDTHH:MM:SS; "" when the manifest has none

  bool HasNote(std::string_view tag) const;
};

std::vector<ManifestItem> LoadManifest(std::string_view name);

// The item of fixture `name`'s manifest at `path`; an empty item (size 0,
// no path) when there is none.
ManifestItem ManifestItemAt(std::string_view name, std::string_view path);

// Whether the scan lists `item` under its manifest path with the manifest's
// bytes: a file, deleted or live, not overwritten since, with an ASCII name
// in a folder that kept its place.
bool ListedAsInManifest(const ManifestItem& item);

// Writes `bytes` to a new file at `path`.
void WriteFile(const std::filesystem::path& path,
               const std::vector<uint8_t>& bytes);

// Every byte of the file at `path` (none when it cannot be read).
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_FIXTURES_H_
