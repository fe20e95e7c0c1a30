// The drive and volume exports as their callers use them, without root:
// disk image files, the cursor, failures, the scanned-volume check on a
// scanned image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "interfaces/undelcore.h"
#include "tests/command_run.h"
#include "tests/drive_queries.h"
#include "tests/fixtures.h"
#include "tests/scan_results.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;

// The free bytes that the file systems' own tools report: mtools' mdir for
// FAT ("16 316 416 bytes free"), ntfs-3g's ntfsinfo for NTFS.
std::optional<uint64_t> ToolFreeBytes(const fs::path& image,
                                      const std::string& fileSystem) {
  if (fileSystem == "NTFS") {
    // Free bytes are the cluster size times the free cluster count that ntfsinfo prints, e.g. 4096
    // × 1000 = 4096000; either number missing gives no answer.
    const std::optional<std::string> out = RunCommand(
        "ntfsinfo -m " + ShellQuote(image.string()) + " 2>/dev/null");
    if (!out) return std::nullopt;
    std::smatch clusterSize;
    std::smatch freeClusters;
    if (!std::regex_search(*out, clusterSize,
                           std::regex("Cluster Size: (\\d+)")) ||
        !std::regex_search(*out, freeClusters,
                           std::regex("Free Clusters: (\\d+)"))) {
      return std::nullopt;
    }
    return std::stoull(clusterSize[1]) * std::stoull(freeClusters[1]);
  }
  const std::optional<std::string> out =
      RunCommand("MTOOLS_SKIP_CHECK=1 mdir -i " + ShellQuote(image.string()) +
                 " :: 2>/dev/null");
  if (!out) return std::nullopt;
  std::smatch free;
  if (!std::regex_search(*out, free, std::regex("([\\d ]+) bytes free"))) {
    return std::nullopt;
  }
  std::string digits = free[1];
  // mdir groups digits with spaces: "16 316 416" becomes 16316416.
  std::erase(digits, ' ');
  return std::stoull(digits);
}

struct ImageCase {
  const char* fixture;
  const char* fileSystem;
};

// Lets gtest name a case by its fixture in failure messages.
void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.fixture; }

class ImageInfoTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageInfoTest, AnswersForAnImageFile) {
  const fs::path image = FixtureImage(GetParam().fixture);
  const Info info = DriverInfo(image.string());
  ASSERT_EQ(info.result, 1);
  // For an image file the volume name is the path itself and the total bytes are the file's size.
  EXPECT_EQ(info.volumeName, image.string());
  EXPECT_EQ(info.fileSystem, GetParam().fileSystem);
  EXPECT_EQ(info.totalBytes, fs::file_size(image));
  EXPECT_EQ(info.freeToCaller, info.freeBytes);
  // Both tools must be present whichever file system the case has; a missing tool answer otherwise
  // fails the comparison below instead of skipping it.
  if (!HasTool("mdir") || !HasTool("ntfsinfo")) {
    GTEST_SKIP() << "mtools or ntfs-3g missing: free bytes not compared";
  }
  EXPECT_EQ(std::optional<uint64_t>(info.freeBytes),
            ToolFreeBytes(image, info.fileSystem));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ImageInfoTest,
    ::testing::Values(ImageCase{"fat12", "FAT"}, ImageCase{"fat16", "FAT"},
                      ImageCase{"fat32", "FAT32"}, ImageCase{"ntfs", "NTFS"}),
    [](const auto& info) { return std::string(info.param.fixture); });

TEST(DriverInfo, FailsForWhatIsNoVolumeAndLeavesTheBuffersAlone) {
  TempDir folder;
  std::ofstream(folder.path() / "notes.txt") << std::string(8192, 'x');
  const std::string cases[] = {
      (folder.path() / "absent.img").string(),
      (folder.path() / "notes.txt").string(),  // a file with no file system
      folder.path().string(),  // a folder that is no mount point
      "",
  };
  // Each path must give 0 and write nothing: the buffers keep "unchanged" and the three counters
  // start at 7, so their sum stays 21 only if none was touched.
  for (const std::string& path : cases) {
    char16_t volume[kUndelTextBuffer] = u"unchanged";
    char16_t fileSystem[kUndelFsNameBuffer] = u"unchanged";
    char16_t* volumeSlot = volume;
    char16_t* fileSystemSlot = fileSystem;
    uint64_t total = 7, available = 7, free = 7;
    const std::u16string wide = Wide(path);
    EXPECT_EQ(GetDriverInfo(wide.c_str(), &volumeSlot, &fileSystemSlot, &total,
                            &available, &free),
              0)
        << path;
    EXPECT_EQ(std::u16string(volume), u"unchanged");
    EXPECT_EQ(std::u16string(fileSystem), u"unchanged");
    EXPECT_EQ(total + available + free, 21u);
  }
  // All-null arguments give 0 instead of a crash.
  EXPECT_EQ(GetDriverInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
}

TEST(DriverInfo, TakesNullOutputs) {
  const std::u16string image = Wide(FixtureImage("fat16").string());
  // Null outputs are skipped and the call still answers 1 for a real image.
  EXPECT_EQ(
      GetDriverInfo(image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr),
      1);
}

TEST(DriverList, NullCursorGivesNoNameAndLeavesTheBuffer) {
  char16_t buffer[kUndelTextBuffer] = u"unchanged";
  char16_t* slot = buffer;
  void* cursor = nullptr;
  // Both a null cursor value and a null cursor pointer give 0 without writing the buffer.
  EXPECT_EQ(GetDriverName(&cursor, &slot), 0);
  EXPECT_EQ(GetDriverName(nullptr, &slot), 0);
  EXPECT_EQ(std::u16string(buffer), u"unchanged");
}

TEST(DriverList, WalksToTheEndAndRefusesAForeignCursor) {
  // The cursor starts nonzero so that the nullptr expected after the walk comes from the exports,
  // not from the start value.
  void* cursor = reinterpret_cast<void*>(0x1);
  ASSERT_EQ(GetDriverList(&cursor), 1);
  size_t count = 0;
  char16_t name[kUndelTextBuffer] = {};
  char16_t* slot = name;
  for (;;) {
    // Clearing the first character before each call lets the check below catch a call that answers
    // 1 but writes no name.
    name[0] = u'\0';
    if (GetDriverName(&cursor, &slot) == 0) break;
    ++count;
    // Bounds the loop if the cursor never reaches the end.
    ASSERT_LT(count, 10000u);
    EXPECT_NE(name[0], u'\0');
  }
  EXPECT_EQ(cursor, nullptr);
  // A cursor that points at no item of the list is refused, not followed.
  int unrelated = 0;
  void* foreign = &unrelated;
  EXPECT_EQ(GetDriverName(&foreign, &slot), 0);
}

TEST(Volume, WritesTheMountPointAboveAPath) {
  char buffer[64] = "unchanged";
  char* slot = buffer;
  // /proc/self/status lies on the proc mount, so the answer is that mount point with a trailing
  // slash.
  ASSERT_EQ(GetVolume("/proc/self/status", &slot, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "/proc/");
  // "/proc/" and its NUL need 7 characters.
  std::strcpy(buffer, "unchanged");
  // A size of 6 is one short, so the call gives 0 and leaves the buffer; 7 fits exactly.
  EXPECT_EQ(GetVolume("/proc/self/status", &slot, 6), 0);
  EXPECT_STREQ(buffer, "unchanged");
  EXPECT_EQ(GetVolume("/proc/self/status", &slot, 7), 1);
  EXPECT_EQ(GetVolume(nullptr, &slot, sizeof buffer), 0);
  EXPECT_EQ(GetVolume("/proc", nullptr, sizeof buffer), 0);
}

TEST(Admin, RootIsAnAdministrator) {
  if (::geteuid() != 0) GTEST_SKIP() << "not root";
  EXPECT_EQ(CheckAdmin(), 1);
}

// A scanned copy of an image, and paths on and off it.
class ScannedImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scans run on a copy in a temporary folder, so the fixture stays untouched and links and
    // folders can sit beside the image.
    image_ = folder_.path() / "scanned.img";
    fs::copy_file(FixtureImage("ntfs"), image_);
    fs::create_directory(folder_.path() / "out");
  }
  // Scan results are dropped after each test so that none carry into the next.
  void TearDown() override { ClearRecovery(); }

  uint8_t Check(const fs::path& path) {
    return CheckCurrentDriver(Wide(path.string()).c_str());
  }

  TempDir folder_;
  fs::path image_;
};

TEST_F(ScannedImageTest, NothingIsOnTheScannedVolumeBeforeAScan) {
  ClearRecovery();
  // With the NTFS scanner chosen but no scan made, even the image is not on the scanned volume.
  SetNtfs(1);
  EXPECT_EQ(Check(image_), 0);
}

TEST_F(ScannedImageTest, TheImageItselfIsOnTheScannedVolume) {
  const ScanOutcome scan = ScanNtfs(image_);
  ASSERT_TRUE(scan.ended);
  ASSERT_EQ(scan.errorCode, 0) << scan.errorText;
  // A link to the image counts as the image; the folder beside it, a path not made yet and the
  // temporary folder do not.
  fs::create_symlink(image_, folder_.path() / "alias");
  EXPECT_EQ(Check(image_), 1);
  EXPECT_EQ(Check(folder_.path() / "alias"), 1);
  EXPECT_EQ(Check(folder_.path() / "out"), 0);
  EXPECT_EQ(Check(folder_.path() / "out/not/made/yet"), 0);
  EXPECT_EQ(Check(fs::temp_directory_path()), 0);
  EXPECT_EQ(CheckCurrentDriver(nullptr), 0);
  // The other scanner holds no results.
  SetNtfs(0);
  EXPECT_EQ(Check(image_), 0);
  SetNtfs(1);
  ClearRecovery();
  EXPECT_EQ(Check(image_), 0);
}

}  // namespace
}  // namespace undel::testing
