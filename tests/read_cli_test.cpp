// undelex-cli cat run as a process on the fixture images: the bytes it
// writes are those of the manifests; folders and unknown paths are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli_run.h"
#include "tests/fixtures.h"
#include "tests/sha256.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;

class CatTest : public ::testing::TestWithParam<const char*> {};

// Every deleted and live file of the fixture comes out of `cat` with the
// manifest's hash.
TEST_P(CatTest, FilesComeOutWithTheirManifestHashes) {
  const fs::path image = FixtureImage(GetParam());
  size_t compared = 0;
  for (const ManifestItem& item : LoadManifest(GetParam())) {
    if (!ListedAsInManifest(item)) continue;
    const CapturedRun run =
        Cli("cat " + ShellQuote(image.string()) + " " + ShellQuote(item.path));
    ASSERT_EQ(run.status, 0) << item.path << ": " << run.err;
    const std::vector<uint8_t> bytes(run.out.begin(), run.out.end());
    EXPECT_EQ(Sha256Hex(bytes), item.sha256) << item.path;
    ++compared;
  }
  EXPECT_GT(compared, 2u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CatTest,
                         ::testing::Values("sample", "ntfs-sparse-compressed",
                                           "fat16", "exfat"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A folder and a path the scan does not list are usage errors.
TEST(CatErrorsTest, FoldersAndUnknownPathsAreRefused) {
  const std::string image = ShellQuote(FixtureImage("sample").string());
  const CapturedRun folder = Cli("cat " + image + " Documents");
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.err.find("a folder"), std::string::npos) << folder.err;
  const CapturedRun missing = Cli("cat " + image + " no/such/file.txt");
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.out.empty());
}

}  // namespace
}  // namespace undel::testing
