// Runs the whole FAT Quick and Full Scans through the engine's exports on a
// volume made of the input, then saves the first files each scan found into
// a scratch folder (emptied after every input): boot sector, FAT, the walks,
// the deep pass, the guessed runs of deleted files and the copy of their
// clusters. Nothing a save writes may be larger than the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/memory_volume.h"
#include "tests/whole_volume_run.h"

namespace {

namespace fs = std::filesystem;

// Files saved after each scan.
constexpr size_t kFilesSaved = 4;

const fs::path& ScratchFolder() {
  static const fs::path folder = [] {
    std::string pattern =
        (fs::temp_directory_path() / "undelex-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

// Aborts when a saved file is larger than the volume it came from (FAT has
// no holes: every byte written was read from the input), then empties the
// folder.
void CheckAndEmpty(const fs::path& folder, size_t volumeSize) {
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file() && item.file_size() > volumeSize) std::abort();
  }
  for (const auto& item : fs::directory_iterator(folder)) {
    fs::remove_all(item.path());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using undel::testing::ScanKind;
  static undel::fuzzing::MemoryVolume volume;
  volume.Fill(data, size);
  const fs::path& scratch = ScratchFolder();
  for (const ScanKind kind : {ScanKind::kQuick, ScanKind::kFull}) {
    ResultNode* root = undel::testing::ScanWhole(volume.path(), false, kind);
    if (root != nullptr) {
      undel::testing::SaveEach(undel::testing::FirstFiles(root, kFilesSaved),
                               scratch.string());
    }
    CheckAndEmpty(scratch, size);
  }
  ClearRecovery();
  return 0;
}
