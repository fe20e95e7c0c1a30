// Damaged copies of every fixture image, each scanned (quick, full and, on
// NTFS, unformat) and partly recovered through the exports in a process of
// its own. Every copy must end: no crash, no sanitizer report, no hang, the
// copy itself unchanged, and nothing written outside the target folder.
//
// The copies come from a fixed seed, so a failure names the copy and its
// changes and is made again by number. Environment:
//   UNDEL_DAMAGED_COPIES  copies per image (default: a few hundred in all,
//                         more of the small images than of the large ones,
//                         to keep the sanitizer run within minutes)
//   UNDEL_DAMAGED_FIRST   number of the first copy (default 0)
//   UNDEL_DAMAGED_SEED    the seed (default 20261213)
//   UNDEL_DAMAGED_TIMEOUT seconds a copy may take before it counts as hung
//                         (default 60; only hangs are caught, never speed)
//   UNDEL_DAMAGED_KEEP    a folder that receives every failing copy
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/damaged_copies.h"
#include "tests/fixtures.h"
#include "tests/whole_volume_run.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;

// Files saved from each scan of a copy: enough to reach the savers' paths
// (resident, non-resident, guessed runs) without making a copy slow.
constexpr size_t kFilesSavedPerScan = 6;

uint64_t Setting(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != 0 ? std::strtoull(value, nullptr, 10)
                                         : fallback;
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The child's work: every scan kind of the file system, each followed by a
// save of its first files. Returns the exit status of the child.
int ScanAndRecover(const fs::path& copy, const fs::path& target, bool ntfs) {
  const std::vector<ScanKind> kinds =
      ntfs ? std::vector{ScanKind::kQuick, ScanKind::kFull, ScanKind::kUnformat}
           : std::vector{ScanKind::kQuick, ScanKind::kFull};
  for (const ScanKind kind : kinds) {
    ResultNode* root = ScanWhole(copy.string(), ntfs, kind);
    if (root != nullptr) {
      SaveEach(FirstFiles(root, kFilesSavedPerScan), target.string());
    }
    ClearRecovery();
  }
  return 0;
}

enum class Ending { kClean, kFailed, kHung };

struct ChildEnd {
  Ending ending = Ending::kClean;
  std::string how;
};

// Runs ScanAndRecover in a child process and waits for it at most
// `timeout`; a child still running then is killed and counts as hung.
ChildEnd RunChild(const fs::path& copy, const fs::path& target, bool ntfs,
                  std::chrono::seconds timeout) {
  const pid_t child = fork();
  if (child == 0) _exit(ScanAndRecover(copy, target, ntfs));
  if (child < 0) return {Ending::kFailed, "fork failed"};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (true) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return {Ending::kHung,
              "no end after " + std::to_string(timeout.count()) + " s"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFSIGNALED(status)) {
    return {Ending::kFailed,
            "killed by signal " + std::to_string(WTERMSIG(status))};
  }
  if (WEXITSTATUS(status) != 0) {
    return {Ending::kFailed, "exit status " +
                                 std::to_string(WEXITSTATUS(status)) +
                                 " (a sanitizer report is above)"};
  }
  return {};
}

// The largest file below `folder`.
uint64_t LargestFile(const fs::path& folder) {
  uint64_t largest = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    if (it->is_regular_file(error) && !error) {
      largest = std::max<uint64_t>(largest, it->file_size(error));
    }
  }
  return largest;
}

// Each image gets copies of its own from the same seed: without the salt,
// copy N of every NTFS image would carry the same changes.
uint64_t FixtureSalt(std::string_view fixture) {
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  for (const char c : fixture) {
    hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
  }
  return hash;
}

struct DamagedImage {
  const char* fixture;
  bool ntfs;
  uint64_t copies;  // unless UNDEL_DAMAGED_COPIES says otherwise
};

class DamagedImages : public ::testing::TestWithParam<DamagedImage> {};

TEST_P(DamagedImages, EveryCopyEndsCleanly) {
  const DamagedImage& param = GetParam();
  const std::vector<uint8_t> image = ReadFile(FixtureImage(param.fixture));
  ASSERT_FALSE(image.empty());
  const ImageLayout layout = param.ntfs ? NtfsLayout(image) : FatLayout(image);
  ASSERT_FALSE(layout.fields.empty());

  const uint64_t copies = Setting("UNDEL_DAMAGED_COPIES", param.copies);
  const uint64_t first = Setting("UNDEL_DAMAGED_FIRST", 0);
  const uint64_t seed = Setting("UNDEL_DAMAGED_SEED", 20261213);
  const std::chrono::seconds timeout(Setting("UNDEL_DAMAGED_TIMEOUT", 60));
  const char* keep = std::getenv("UNDEL_DAMAGED_KEEP");

  TempDir work;
  const fs::path copyPath = work.path() / "copy.img";
  const fs::path target = work.path() / "target";
  uint64_t clean = 0;
  for (uint64_t number = first; number < first + copies; ++number) {
    const DamagedCopy copy = MakeDamagedCopy(
        image, layout, seed ^ FixtureSalt(param.fixture), number);
    fs::remove_all(target);
    fs::create_directory(target);
    WriteAll(copyPath, copy.bytes);

    ChildEnd end = RunChild(copyPath, target, param.ntfs, timeout);
    std::vector<std::string> faults;
    if (end.ending != Ending::kClean) faults.push_back(end.how);
    if (ReadFile(copyPath) != copy.bytes) faults.push_back("the copy changed");
    for (const auto& item : fs::directory_iterator(work.path())) {
      const fs::path name = item.path().filename();
      if (name != "copy.img" && name != "target") {
        faults.push_back("written outside the target: " + name.string());
      }
    }
    // FAT has no holes: a recovered file holds only bytes of the copy, so
    // none can be larger than the copy itself.
    if (!param.ntfs && LargestFile(target) > copy.bytes.size()) {
      faults.push_back("a recovered file is larger than the image");
    }

    if (faults.empty()) {
      ++clean;
      continue;
    }
    std::string report = std::string(param.fixture) + " copy " +
                         std::to_string(number) + " (seed " +
                         std::to_string(seed) + "):";
    for (const std::string& change : copy.changes) report += "\n  " + change;
    for (const std::string& fault : faults) report += "\n  -> " + fault;
    if (keep != nullptr) {
      const fs::path kept = fs::path(keep) / (std::string(param.fixture) + "-" +
                                              std::to_string(number) + ".img");
      fs::create_directories(kept.parent_path());
      WriteAll(kept, copy.bytes);
      report += "\n  kept as " + kept.string();
    }
    ADD_FAILURE() << report;
    fs::remove(copyPath);
  }
  std::cout << param.fixture << ": " << clean << " of " << copies
            << " damaged copies ended cleanly\n";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DamagedImages,
    ::testing::Values(DamagedImage{"sample", true, 60},
                      DamagedImage{"ntfs", true, 15},
                      DamagedImage{"ntfs-reformat", true, 40},
                      DamagedImage{"fat12", false, 80},
                      DamagedImage{"fat16", false, 30},
                      DamagedImage{"fat32", false, 12},
                      DamagedImage{"fat16-reformat", false, 30}),
    [](const ::testing::TestParamInfo<DamagedImage>& info) {
      std::string name = info.param.fixture;
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace undel::testing
