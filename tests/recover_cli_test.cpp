// `undelex-cli recover` run as a process of its own on the fixture images.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli_run.h"
#include "tests/fixtures.h"
#include "tests/output_files.h"
#include "tests/sha256.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;

using CliRun = CapturedRun;

// Runs `undelex-cli recover` with `arguments`.
CliRun Recover(const std::string& arguments,
               const std::string& environment = "") {
  return Cli("recover " + arguments, environment);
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
            ManifestItemAt("fat16", "Pictures/Deleted photo.jpg").sha256);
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

// The JSON objects of a run's output by their "type".
std::vector<nlohmann::json> JsonObjects(const std::string& out,
                                        std::string_view type) {
  std::vector<nlohmann::json> objects;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_discarded() && object.value("type", "") == type) {
      objects.push_back(std::move(object));
    }
  }
  return objects;
}

int64_t UtcSeconds(const std::string& text) {
  std::tm fields{};
  EXPECT_NE(::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &fields), nullptr);
  return ::timegm(&fields);
}

struct CliTimesCase {
  const char* fixture;
  const char* options;
  int64_t zoneAhead;  // seconds the run's zone is ahead of UTC (FAT times)
  size_t files;       // deleted files found under their own path
};

// Every file that `recover` writes carries the modification time of its
// manifest item (NTFS in UTC, FAT as local time of the run's zone), and the
// JSON names the path written beside the listed one, also for the long
// names that had to be shortened. --no-times leaves the time of recovery.
TEST(RecoverCliTest, RecoveredFilesKeepTheirTimesUnlessAskedNot) {
  const std::vector<CliTimesCase> cases = {
      {"ntfs-times", "", 0, 7},
      // The two deleted short names lost their first letter.
      {"fat-times", " --full", 5 * 3600 + 30 * 60, 5},
  };
  for (const CliTimesCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir out;
    const std::string zone = "TZ=UNDEL-05:30 ";
    const std::string arguments = ShellQuote(FixtureImage(c.fixture).string()) +
                                  c.options + " --to " +
                                  ShellQuote(out.path().string());
    // The zone reaches the command through the shell's environment.
    const CliRun run = Recover(arguments + " --json", zone);
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> written;
    for (const nlohmann::json& file : JsonObjects(run.out, "file")) {
      written[file.at("path").get<std::string>()] =
          file.at("written").get<std::string>();
    }
    size_t checked = 0;
    size_t shortened = 0;
    for (const ManifestItem& item : LoadManifest(c.fixture)) {
      if (item.isDirectory || !item.deleted ||
          item.HasNote("first-char-lost")) {
        continue;
      }
      const auto found = written.find(item.path);
      ASSERT_NE(found, written.end()) << item.path;
      if (found->second != item.path) ++shortened;
      struct stat status {};
      ASSERT_EQ(::stat((out.path() / found->second).c_str(), &status), 0);
      EXPECT_EQ(status.st_mtim.tv_sec, UtcSeconds(item.mtime) - c.zoneAhead)
          << item.path;
      ++checked;
    }
    EXPECT_EQ(checked, c.files);
    // Both long names and the file in the long folder.
    EXPECT_EQ(shortened, 3u);

    TempDir plain;
    const int64_t before = ::time(nullptr);
    const CliRun untimed =
        Recover(ShellQuote(FixtureImage(c.fixture).string()) + c.options +
                    " --no-times --to " + ShellQuote(plain.path().string()),
                zone);
    ASSERT_EQ(untimed.status, 0) << untimed.err;
    struct stat status {};
    ASSERT_EQ(::stat((plain.path() / "root deleted.bin").c_str(), &status), 0);
    EXPECT_GE(status.st_mtim.tv_sec, before);
  }
}

// A file written under another name than its own says so in the text
// output.
TEST(RecoverCliTest, RenamedFilesAreNamedInTheOutput) {
  TempDir out;
  const std::string arguments =
      ShellQuote(FixtureImage("ntfs-times").string()) + " --to " +
      ShellQuote(out.path().string()) + " --path Letters";
  ASSERT_EQ(Recover(arguments).status, 0);
  const CliRun again = Recover(arguments);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("Letters/old letter.txt  4.88 KB  written as "
                           "Letters/old letter1.txt"),
            std::string::npos)
      << again.out;
}

// Each file object says what became of the file: on an image cut short
// inside a live file, that file is "unreadable" with the bytes it lacks,
// the summary counts each outcome, and the text output lists the files
// that are not complete in a table at the end.
TEST(RecoverCliTest, EachFileReportsItsOutcome) {
  const fs::path whole = FixtureImage("fat16");
  std::ifstream in(whole, std::ios::binary);
  std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  const auto u16 = [&](size_t offset) {
    return static_cast<uint64_t>(static_cast<uint8_t>(bytes[offset]) |
                                 static_cast<uint8_t>(bytes[offset + 1]) << 8);
  };
  const uint64_t bytesPerSector = u16(0x0B);
  const uint64_t clusterBytes = bytesPerSector * uint8_t(bytes[0x0D]);
  const uint64_t dataStart =
      (u16(0x0E) + uint8_t(bytes[0x10]) * u16(0x16)) * bytesPerSector +
      u16(0x11) * 32;
  const ManifestItem photo =
      ManifestItemAt("fat16", "Pictures/Holiday photo.jpg");
  ASSERT_EQ(photo.size, 40000u);
  const uint64_t cut =
      dataStart + (std::stoull(photo.record) - 2) * clusterBytes + 4000;
  TempDir work;
  const fs::path image = work.path() / "cut.img";
  std::ofstream(image, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(cut));

  const fs::path out = work.path() / "out";
  const CliRun run =
      Recover(ShellQuote(image.string()) + " --to " + ShellQuote(out.string()) +
              " --all --json --path Pictures");
  nlohmann::json photoObject;
  nlohmann::json summary;
  std::map<std::string, uint64_t> outcomes;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json object = nlohmann::json::parse(line);
    if (object["type"] == "summary") summary = object;
    if (object["type"] == "file") ++outcomes[object["outcome"]];
    if (object.value("path", "") == "Pictures/Holiday photo.jpg") {
      photoObject = object;
    }
  }
  ASSERT_FALSE(photoObject.is_null()) << run.out;
  EXPECT_EQ(photoObject["outcome"], "unreadable");
  EXPECT_EQ(photoObject["unreadableBytes"], photo.size - 4000);
  EXPECT_EQ(photoObject["size"], 4000u);
  ASSERT_FALSE(summary.is_null()) << run.out;
  for (const char* outcome : {"complete", "reused", "unreadable"}) {
    EXPECT_EQ(summary[outcome], outcomes[outcome]) << outcome;
  }
  EXPECT_GE(outcomes["unreadable"], 1u);

  const fs::path again = work.path() / "again";
  const CliRun text =
      Recover(ShellQuote(image.string()) + " --to " +
              ShellQuote(again.string()) + " --all --path Pictures");
  const size_t table = text.out.find("Not complete:");
  ASSERT_NE(table, std::string::npos) << text.out;
  EXPECT_NE(text.out.find("unreadable  Pictures/Holiday photo.jpg", table),
            std::string::npos)
      << text.out;
}

// Compressed (LZNT1) and sparse files come back byte for byte: every file
// of the fixture in a Quick Scan, the deleted ones in a Full Scan too.
TEST(RecoverCliTest, CompressedAndSparseFilesAreByteExact) {
  const std::string image =
      ShellQuote(FixtureImage("ntfs-sparse-compressed").string());
  for (const char* scan : {"--quick --all", "--full"}) {
    SCOPED_TRACE(scan);
    TempDir out;
    const CliRun run = Recover(image + " " + scan + " --to " +
                               ShellQuote(out.path().string()));
    const auto files = OutputFiles(out.path());
    const bool everyFile = std::string(scan).find("--all") != std::string::npos;
    size_t compared = 0;
    for (const ManifestItem& item : LoadManifest("ntfs-sparse-compressed")) {
      if (item.isDirectory || (!everyFile && !item.deleted)) continue;
      ASSERT_TRUE(files.contains(item.path)) << item.path << run.err;
      EXPECT_EQ(files.at(item.path), item.sha256) << item.path;
      ++compared;
    }
    EXPECT_GT(compared, 0u) << run.err;
  }
}

// Every file an NTFS scan lists comes back with --all, the ones without a
// data stream ($Extend's index files) as the empty files the list shows.
TEST(RecoverCliTest, AllFilesOfAnNtfsImageAreWritten) {
  TempDir out;
  const CliRun run =
      Recover(ShellQuote(FixtureImage("sample").string()) + " --to " +
              ShellQuote(out.path().string()) + " --all --json");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("\"outcome\":\"failed\""), std::string::npos)
      << run.out;
  const fs::path quota = out.path() / "$Extend" / "$Quota";
  ASSERT_TRUE(fs::exists(quota));
  EXPECT_EQ(fs::file_size(quota), 0u);
}

}  // namespace
}  // namespace undel::testing
