// `undelex-cli scan|recover --map FILE` run as a process of its own.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli_run.h"
#include "tests/cluster_layout.h"
#include "tests/command_run.h"
#include "tests/fixtures.h"
#include "tests/rescue_map_text.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;

// The file objects of `recover --json` by their listed path.
std::map<std::string, nlohmann::json> FileObjects(const std::string& out) {
  std::map<std::string, nlohmann::json> files;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    nlohmann::json object = nlohmann::json::parse(line);
    if (object["type"] != "file") continue;
    const std::string path = object["path"];
    files[path] = std::move(object);
  }
  return files;
}

// A map whose one '-' block covers the first cluster of "Deleted photo.jpg"
// is read by recover: that file comes back "unreadable" by one cluster,
// every other file as it does without the map.
TEST(RescueMapCliTest, RecoverReportsTheFileUnderABadBlock) {
  const fs::path image = FixtureImage("fat16");
  const uint64_t imageBytes = fs::file_size(image);
  const ManifestItem photo =
      ManifestItemAt("fat16", "Pictures/Deleted photo.jpg");
  ASSERT_GT(photo.size, 0u);
  const ClusterLayout layout = ReadClusterLayout(image);
  const uint64_t bad = FatClusterPosition(layout, std::stoull(photo.record));
  TempDir work;
  const fs::path map = work.path() / "fat16.map";
  std::ofstream(map) << OneBadBlockMap(bad, layout.clusterBytes, imageBytes);

  const CapturedRun plain =
      Cli("recover " + ShellQuote(image.string()) + " --to " +
          ShellQuote((work.path() / "plain").string()) + " --json");
  const CapturedRun run =
      Cli("recover " + ShellQuote(image.string()) + " --map " +
          ShellQuote(map.string()) + " --to " +
          ShellQuote((work.path() / "out").string()) + " --json");
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(run.status, 0) << run.err;
  const auto plainFiles = FileObjects(plain.out);
  const auto mappedFiles = FileObjects(run.out);
  ASSERT_EQ(mappedFiles.size(), plainFiles.size());
  ASSERT_TRUE(mappedFiles.contains(photo.path)) << run.out;
  EXPECT_EQ(plainFiles.at(photo.path)["outcome"], "complete");
  EXPECT_EQ(mappedFiles.at(photo.path)["outcome"], "unreadable");
  EXPECT_EQ(mappedFiles.at(photo.path)["unreadableBytes"], layout.clusterBytes);
  for (const auto& [path, object] : mappedFiles) {
    if (path == photo.path) continue;
    EXPECT_EQ(object["outcome"], plainFiles.at(path)["outcome"]) << path;
  }

  // The scan lists the photo with a lower grade than without the map.
  const CapturedRun withMap = Cli("scan " + ShellQuote(image.string()) +
                                  " --json --map " + ShellQuote(map.string()));
  const CapturedRun without =
      Cli("scan " + ShellQuote(image.string()) + " --json");
  ASSERT_EQ(withMap.status, 0) << withMap.err;
  const auto photoLine = [&](const std::string& out) {
    std::istringstream scanned(out);
    for (std::string line; std::getline(scanned, line);) {
      const nlohmann::json object = nlohmann::json::parse(line);
      if (object.value("path", "") == photo.path) return object;
    }
    return nlohmann::json();
  };
  const nlohmann::json graded = photoLine(withMap.out);
  const nlohmann::json whole = photoLine(without.out);
  ASSERT_FALSE(graded.is_null()) << withMap.out;
  ASSERT_FALSE(whole.is_null()) << without.out;
  EXPECT_EQ(graded["totalClusters"], whole["totalClusters"]);
  EXPECT_EQ(graded["freeClusters"], whole["freeClusters"].get<uint64_t>() - 1);
  EXPECT_LT(graded["quality"], whole["quality"]);
}

// A map that does not parse or ends before the image is a usage error that
// names the map and the line; nothing is scanned.
TEST(RescueMapCliTest, UnusableMapIsAUsageErrorWithTheLine) {
  const fs::path image = FixtureImage("fat16");
  TempDir work;
  const fs::path map = work.path() / "bad.map";
  std::ofstream(map) << "# Mapfile\n0 + 1\n0x0 0x200 +\n0x200 0x200 X\n";
  for (const char* command : {"scan ", "recover "}) {
    SCOPED_TRACE(command);
    std::string arguments = std::string(command) + ShellQuote(image.string()) +
                            " --map " + ShellQuote(map.string());
    if (std::string(command) == "recover ") {
      arguments += " --to " + ShellQuote((work.path() / "out").string());
    }
    const CapturedRun run = Cli(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("bad.map: line 4: unknown block status 'X'"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
  }
  const CapturedRun missing =
      Cli("scan " + ShellQuote(image.string()) + " --map " +
          ShellQuote((work.path() / "none.map").string()));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("none.map: No such file or directory"),
            std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace undel::testing
