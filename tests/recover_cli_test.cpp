// `undelex-cli recover` run as a process of its own on the fixture images.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/command_run.h"
#include "tests/fixtures.h"
#include "tests/sha256.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

CliRun Recover(const std::string& arguments) {
  TempDir logs;
  const fs::path out = logs.path() / "out";
  const fs::path err = logs.path() / "err";
  const std::string command = ShellQuote(UNDEL_CLI_PATH) + " recover " +
                              arguments + " >" + ShellQuote(out.string()) +
                              " 2>" + ShellQuote(err.string());
  CliRun run;
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream outText, errText;
  outText << std::ifstream(out).rdbuf();
  errText << std::ifstream(err).rdbuf();
  run.out = outText.str();
  run.err = errText.str();
  return run;
}

std::map<std::string, std::string> OutputFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    files[fs::relative(item.path(), folder).string()] = Sha256Hex(bytes);
  }
  return files;
}

std::string ShaOf(std::string_view fixture, std::string_view path) {
  for (const ManifestItem& item : LoadManifest(fixture)) {
    if (item.path == path) return item.sha256;
  }
  return "";
}

TEST(RecoverCliTest, DeletedFilesOfAFatImageComeBack) {
  TempDir out;
  const CliRun run =
      Recover(ShellQuote(FixtureImage("fat16").string()) + " --to " +
              ShellQuote(out.path().string()) + " --json");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto files = OutputFiles(out.path());
  ASSERT_TRUE(files.contains("Pictures/Deleted photo.jpg"));
  EXPECT_EQ(files.at("Pictures/Deleted photo.jpg"),
            ShaOf("fat16", "Pictures/Deleted photo.jpg"));
  EXPECT_NE(run.out.find("\"path\":\"Pictures/Deleted photo.jpg\""),
            std::string::npos);
  EXPECT_NE(run.out.find("\"filesSaved\":" + std::to_string(files.size())),
            std::string::npos)
      << run.out;
}

struct RecoverCase {
  const char* fixture;
  const char* mode;
};
void PrintTo(const RecoverCase& c, std::ostream* os) {
  *os << c.fixture << " " << c.mode;
}

class RecoverFatFixtureTest : public ::testing::TestWithParam<RecoverCase> {};

// Deleted files fragmented around live files, and the files of deleted
// folder trees: each comes back at its path with the manifest's bytes
// (a name that lost its first letter shows it as "x").
TEST_P(RecoverFatFixtureTest, DeletedFilesComeBackByteExact) {
  const RecoverCase c = GetParam();
  TempDir out;
  const CliRun run =
      Recover(ShellQuote(FixtureImage(c.fixture).string()) + " --to " +
              ShellQuote(out.path().string()) + " " + c.mode);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto files = OutputFiles(out.path());
  size_t expected = 0;
  for (const ManifestItem& item : LoadManifest(c.fixture)) {
    if (!item.deleted || item.isDirectory || item.HasNote("filler") ||
        item.HasNote("reused-fragments")) {
      continue;
    }
    SCOPED_TRACE(item.path);
    ++expected;
    std::string path = item.path;
    if (item.HasNote("first-char-lost")) path[path.rfind('/') + 1] = 'x';
    ASSERT_TRUE(files.contains(path));
    EXPECT_EQ(files.at(path), item.sha256);
  }
  EXPECT_GT(expected, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    RecoverCliTest, RecoverFatFixtureTest,
    ::testing::Values(RecoverCase{"fat16-fragments", "--quick"},
                      RecoverCase{"fat32-deleted-folders", "--quick"},
                      RecoverCase{"fat32-deleted-folders", "--full"}));

TEST(RecoverCliTest, MaskAndPathChooseTheFiles) {
  const std::string image = ShellQuote(FixtureImage("ntfs").string());
  TempDir masked;
  CliRun run = Recover(image + " --to " + ShellQuote(masked.path().string()) +
                       " --mask '*.c'");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto maskedFiles = OutputFiles(masked.path());
  EXPECT_EQ(maskedFiles.size(), 2u);
  EXPECT_TRUE(maskedFiles.contains("Old Project/src/main.c"));
  EXPECT_TRUE(maskedFiles.contains("Old Project/src/util/helpers.c"));

  TempDir one;
  run = Recover(image + " --to " + ShellQuote(one.path().string()) +
                " --path 'Old Project/src'");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto oneFiles = OutputFiles(one.path());
  EXPECT_EQ(oneFiles.size(), 2u);
  EXPECT_EQ(oneFiles.count("src/util/helpers.c"), 1u);
}

TEST(RecoverCliTest, TargetOnTheScannedImageIsRefused) {
  const std::string image = FixtureImage("fat12").string();
  const CliRun run = Recover(ShellQuote(image) + " --to " + ShellQuote(image));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("scanned volume"), std::string::npos) << run.err;
}

TEST(RecoverCliTest, TargetWithoutRoomIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempDir work;
  if (::mount("tmpfs", work.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  const CliRun run = Recover(ShellQuote(FixtureImage("ntfs").string()) +
                             " --to " + ShellQuote(work.path().string()));
  const bool empty = fs::is_empty(work.path());
  ::umount(work.path().c_str());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("no room"), std::string::npos) << run.err;
  EXPECT_TRUE(empty);
}

}  // namespace
}  // namespace undel::testing
