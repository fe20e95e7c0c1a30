// undelex-cli as a user runs it: the built program in a process of its own,
// on the fixture images, checked against their manifests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/command_run.h"
#include "tests/fixtures.h"
#include "tests/scoped_time_zone.h"
#include "tests/sha256.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using undel::testing::FixtureImage;
using undel::testing::LoadManifest;
using undel::testing::ManifestItem;
using undel::testing::ScopedTimeZone;
using undel::testing::TempDir;

struct CliRun {
  int status = -1;  // exit status, or -1 when ended by a signal
  std::string out;
  std::string err;
};

// Runs the program with `arguments` and collects what it prints. With
// `interruptAtStart`, the program starts with SIGINT blocked and one SIGINT
// pending: it arrives as soon as the program lets it in, which is a Ctrl-C
// at a known point without any race. With `stdoutFile`, standard output
// goes to that file instead of being collected.
CliRun RunCli(const std::vector<std::string>& arguments,
              bool interruptAtStart = false, const char* stdoutFile = nullptr) {
  int outPipe[2];
  int errPipe[2];
  EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFile != nullptr) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile,
                                     O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigset_t mask;
  sigemptyset(&mask);
  if (interruptAtStart) sigaddset(&mask, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> all{UNDEL_CLI_PATH};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, UNDEL_CLI_PATH, &actions, &attributes,
                                    argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  CliRun run;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << UNDEL_CLI_PATH;
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return run;
  }
  if (interruptAtStart) ::kill(pid, SIGINT);

  // Read both pipes together, so that neither can fill up and stall the
  // program.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The JSON Lines of a scan: the items by path, and the summary.
struct JsonScan {
  std::map<std::string, Json> items;
  std::vector<std::string> order;  // item paths in printed order
  Json summary;
};

JsonScan ParseJsonLines(const std::string& out) {
  JsonScan scan;
  const std::vector<std::string> lines = Lines(out);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Json object = Json::parse(lines[i]);
    if (object.at("type") == "summary") {
      EXPECT_EQ(i + 1, lines.size()) << "the summary is the last line";
      scan.summary = object;
      continue;
    }
    EXPECT_EQ(object.at("type"), "item");
    const std::string path = object.at("path");
    EXPECT_EQ(scan.items.count(path), 0u) << "listed twice: " << path;
    scan.order.push_back(path);
    scan.items[path] = object;
  }
  EXPECT_FALSE(scan.summary.is_null()) << "no summary line";
  return scan;
}

// What a fixture is and how its manifest maps onto what a scan shows.
struct ImageCase {
  const char* name;
  const char* fileSystem;
  bool ntfs;
};

const ImageCase kImages[] = {
    {"sample", "NTFS", true}, {"ntfs", "NTFS", true},  {"fat12", "FAT", false},
    {"fat16", "FAT", false},  {"fat32", "FAT", false},
};

std::string PrintImageCase(const ::testing::TestParamInfo<ImageCase>& info) {
  return info.param.name;
}

class CliImageTest : public ::testing::TestWithParam<ImageCase> {
 protected:
  void SetUp() override {
    image_ = FixtureImage(GetParam().name).string();
    manifest_ = LoadManifest(GetParam().name);
  }

  // The path a scan shows for a manifest item, or "" when a quick scan
  // cannot find it:
  // - NTFS: an item whose file record a later file took is gone; the
  //   children of such a folder are orphans, found below
  //   "$Unknow Folder/Dir<record of the folder>".
  // - FAT: a deleted folder is not walked, so what lay in it is not found;
  //   a deleted name without a long name has lost its first letter ("x"
  //   stands in for it).
  std::string ExpectedPath(const ManifestItem& item) const {
    if (GetParam().ntfs) {
      if (item.HasNote("record-reused")) return "";
      for (const ManifestItem& folder : manifest_) {
        if (folder.isDirectory && folder.HasNote("record-reused") &&
            item.path.starts_with(folder.path + "/")) {
          return "$Unknow Folder/Dir" + folder.record +
                 item.path.substr(folder.path.size());
        }
      }
      return item.path;
    }
    if (item.deleted && item.HasNote("deleted-tree")) return "";
    if (!item.deleted || !item.HasNote("first-char-lost")) return item.path;
    const size_t slash = item.path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "" : item.path.substr(0, slash + 1);
    std::string name = item.path.substr(folder.size());
    name[0] = 'x';
    return folder + name;
  }

  // Times as the scan shows them: UTC with a zone on NTFS, wall time
  // without one on FAT (the fixtures were made in UTC).
  std::string ExpectedTime(const ManifestItem& item) const {
    return GetParam().ntfs ? item.mtime + "Z" : item.mtime;
  }

  void ExpectItemMatches(const JsonScan& scan, const ManifestItem& item) const {
    const std::string path = ExpectedPath(item);
    ASSERT_FALSE(path.empty());
    const auto found = scan.items.find(path);
    ASSERT_NE(found, scan.items.end()) << "missing: " << path;
    const Json& shown = found->second;
    EXPECT_EQ(shown.at("deleted"), item.deleted) << path;
    EXPECT_EQ(shown.at("directory"), item.isDirectory) << path;
    if (!item.isDirectory) {
      EXPECT_EQ(shown.at("size"), item.size) << path;
      EXPECT_EQ(shown.at("modified"), ExpectedTime(item)) << path;
    }
    const size_t slash = path.rfind('/');
    EXPECT_EQ(shown.at("name"),
              slash == std::string::npos ? path : path.substr(slash + 1));
    EXPECT_EQ(shown.at("folder"),
              slash == std::string::npos ? "" : path.substr(0, slash));
  }

  // Deleted files that a quick scan finds, with their shown paths.
  std::vector<const ManifestItem*> FindableDeletedFiles() const {
    std::vector<const ManifestItem*> files;
    for (const ManifestItem& item : manifest_) {
      if (item.deleted && !item.isDirectory && !ExpectedPath(item).empty()) {
        files.push_back(&item);
      }
    }
    return files;
  }

  std::string image_;
  std::vector<ManifestItem> manifest_;
};

TEST_P(CliImageTest, ListsEveryDeletedFileWithPathSizeAndTime) {
  const CliRun run = RunCli({"scan", image_, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const JsonScan scan = ParseJsonLines(run.out);
  const std::vector<const ManifestItem*> deleted = FindableDeletedFiles();
  ASSERT_FALSE(deleted.empty());
  for (const ManifestItem* item : deleted) ExpectItemMatches(scan, *item);
}

TEST_P(CliImageTest, ListsLiveFilesOnlyWithAll) {
  const JsonScan deletedOnly =
      ParseJsonLines(RunCli({"scan", image_, "--json"}).out);
  const CliRun run = RunCli({"scan", image_, "--json", "--all"});
  ASSERT_EQ(run.status, 0) << run.err;
  const JsonScan all = ParseJsonLines(run.out);
  size_t live = 0;
  for (const ManifestItem& item : manifest_) {
    if (item.deleted || item.isDirectory) continue;
    const std::string path = ExpectedPath(item);
    if (path.empty()) continue;
    ++live;
    EXPECT_EQ(deletedOnly.items.count(path), 0u)
        << "live without --all: " << path;
    ExpectItemMatches(all, item);
  }
  EXPECT_GT(live, 0u);
  for (const auto& [path, shown] : deletedOnly.items) {
    EXPECT_TRUE(shown.at("directory") == true || shown.at("deleted") == true)
        << path;
    EXPECT_EQ(all.items.count(path), 1u) << path;
  }
}

TEST_P(CliImageTest, ShowsEachFolderBeforeWhatItHolds) {
  const CliRun run = RunCli({"scan", image_, "--json", "--all"});
  ASSERT_EQ(run.status, 0) << run.err;
  const JsonScan scan = ParseJsonLines(run.out);
  std::map<std::string, size_t> position;
  for (size_t i = 0; i < scan.order.size(); ++i) position[scan.order[i]] = i;
  for (const auto& [path, shown] : scan.items) {
    const std::string folder = shown.at("folder");
    if (folder.empty()) continue;
    ASSERT_EQ(position.count(folder), 1u)
        << "no line for the folder of " << path;
    EXPECT_LT(position[folder], position[path]) << path;
    EXPECT_EQ(scan.items.at(folder).at("directory"), true) << folder;
  }
}

TEST_P(CliImageTest, GradesFilesAndFolders) {
  const CliRun run = RunCli({"scan", image_, "--json", "--all"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::map<int, std::string> words = {
      {0, "N/A"}, {1, "Bad"}, {2, "Poor"}, {3, "Good"}, {4, "Very good"}};
  for (const auto& [path, shown] : ParseJsonLines(run.out).items) {
    const int quality = shown.at("quality");
    EXPECT_EQ(shown.at("state"), words.at(quality)) << path;
    if (shown.at("directory") == true) {
      EXPECT_EQ(quality, 0) << path;
    } else if (shown.at("deleted") == false) {
      EXPECT_EQ(quality, 4) << "a live file keeps all its clusters: " << path;
    }
  }
}

TEST_P(CliImageTest, EndsWithASummary) {
  const CliRun run = RunCli({"scan", image_, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const JsonScan scan = ParseJsonLines(run.out);
  const Json& summary = scan.summary;
  EXPECT_EQ(summary.at("source"), image_);
  EXPECT_EQ(summary.at("fileSystem"), GetParam().fileSystem);
  EXPECT_EQ(summary.at("scan"), "quick");
  EXPECT_EQ(summary.at("succeeded"), true);
  EXPECT_EQ(summary.at("stopped"), false);
  EXPECT_EQ(summary.at("errorCode"), 0);
  EXPECT_EQ(summary.at("errorText"), "");
  EXPECT_EQ(summary.at("unreadableSectors"), 0);
  EXPECT_EQ(summary.at("bootChecksumMismatch"), false);
  EXPECT_EQ(summary.at("backupBootRegionUsed"), false);
  EXPECT_GT(summary.at("recordsRead").get<uint64_t>(), 0u);
  EXPECT_EQ(summary.at("unreadableRecords"), 0);
  EXPECT_EQ(summary.at("corruptRecords"), 0);
  EXPECT_EQ(summary.at("brokenChains"), 0);
  EXPECT_EQ(summary.at("loopsCut"), 0);
  EXPECT_EQ(summary.at("items"), scan.items.size());
  size_t manifestFiles = 0;
  size_t manifestFolders = 0;
  for (const ManifestItem& item : manifest_) {
    if (ExpectedPath(item).empty()) continue;
    ++(item.isDirectory ? manifestFolders : manifestFiles);
  }
  EXPECT_GE(summary.at("files").get<size_t>(), manifestFiles);
  EXPECT_GE(summary.at("folders").get<size_t>(), manifestFolders);
  EXPECT_GE(summary.at("deletedFiles").get<size_t>(),
            FindableDeletedFiles().size());
}

TEST_P(CliImageTest, FullScanKeepsWhatTheQuickScanFound) {
  const CliRun run = RunCli({"scan", image_, "--json", "--full"});
  ASSERT_EQ(run.status, 0) << run.err;
  const JsonScan scan = ParseJsonLines(run.out);
  EXPECT_EQ(scan.summary.at("scan"), "full");
  for (const ManifestItem* item : FindableDeletedFiles()) {
    ExpectItemMatches(scan, *item);
  }
}

TEST_P(CliImageTest, PrintsAReadableList) {
  const CliRun run = RunCli({"scan", image_});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(lines.front().starts_with("STATUS ")) << lines.front();
  EXPECT_TRUE(lines.front().ends_with("PATH")) << lines.front();
  const std::string& summary = lines[lines.size() - 2];
  EXPECT_TRUE(summary.starts_with(std::string(GetParam().fileSystem) +
                                  " quick scan of " + image_ + ": "))
      << summary;
  // Then what the scan read, and that none of it was damaged.
  const std::string damage =
      std::string_view(GetParam().fileSystem) == "NTFS"
          ? " file records read, 0 unreadable, 0 corrupt"
          : " directory entries read, 0 broken chains, 0 loops cut";
  EXPECT_TRUE(lines.back().ends_with(damage)) << lines.back();
  for (const ManifestItem* item : FindableDeletedFiles()) {
    const std::string path = ExpectedPath(*item);
    const auto line = std::find_if(
        lines.begin(), lines.end(),
        [&](const std::string& l) { return l.ends_with("  " + path); });
    ASSERT_NE(line, lines.end()) << "no line for " << path;
    EXPECT_TRUE(line->starts_with("deleted ")) << *line;
    EXPECT_NE(line->find(" " + std::to_string(item->size) + " "),
              std::string::npos)
        << *line;
    EXPECT_NE(line->find(" " + ExpectedTime(*item) + " "), std::string::npos)
        << *line;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CliImageTest, ::testing::ValuesIn(kImages),
                         PrintImageCase);

// NTFS orphans: the children of a deleted folder whose record a new file
// took are found below "$Unknow Folder", in a folder named after that record.
TEST(CliNtfs, PutsOrphansBelowTheUnknownFolder) {
  const CliRun run = RunCli({"scan", FixtureImage("ntfs").string(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const JsonScan scan = ParseJsonLines(run.out);
  size_t orphans = 0;
  for (const ManifestItem& item : LoadManifest("ntfs")) {
    if (!item.HasNote("orphan")) continue;
    ++orphans;
    const std::string path =
        "$Unknow Folder/Dir64/" + item.path.substr(item.path.find('/') + 1);
    EXPECT_EQ(scan.items.count(path), 1u) << path;
  }
  EXPECT_GT(orphans, 0u);
  ASSERT_EQ(scan.items.count("$Unknow Folder"), 1u);
  EXPECT_EQ(scan.items.at("$Unknow Folder").at("directory"), true);
  EXPECT_EQ(scan.items.at("$Unknow Folder/Dir64").at("folder"),
            "$Unknow Folder");
}

// On FAT a full scan finds the folders below a deleted folder in the free
// clusters: the lost subfolder becomes "Dir<its first cluster>" below the
// deleted folder that its ".." entry names, with its files inside.
// Sha-256 of the files below `folder`, by their path from it.
std::map<std::string, std::string> FileHashesBelow(
    const std::filesystem::path& folder) {
  std::map<std::string, std::string> hashes;
  for (const auto& item :
       std::filesystem::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    hashes[std::filesystem::relative(item.path(), folder).string()] =
        undel::testing::Sha256Hex(bytes);
  }
  return hashes;
}

// A deleted folder's own first cluster is read by the full scan: the file
// that lay in it and its subfolder, by name, with their contents.
TEST(CliFat, FullScanFindsWhatLayInADeletedFolder) {
  for (const char* name : {"fat12", "fat16", "fat32"}) {
    SCOPED_TRACE(name);
    std::map<std::string, ManifestItem> wanted;
    for (const ManifestItem& item : LoadManifest(name)) {
      if (item.path == "Old Stuff/Letter to Bob.txt" ||
          item.path == "Old Stuff/Sub Folder/Data file.bin") {
        wanted[item.path] = item;
      }
    }
    ASSERT_EQ(wanted.size(), 2u);
    const std::string image = FixtureImage(name).string();
    const CliRun run = RunCli({"scan", image, "--json", "--full"});
    ASSERT_EQ(run.status, 0) << run.err;
    const JsonScan scan = ParseJsonLines(run.out);
    for (const auto& [path, item] : wanted) {
      ASSERT_EQ(scan.items.count(path), 1u) << path;
      EXPECT_EQ(scan.items.at(path).at("deleted"), true);
      EXPECT_EQ(scan.items.at(path).at("size"), item.size);
      EXPECT_EQ(scan.items.at(path).at("firstCluster"),
                std::stoull(item.record));
    }

    TempDir out;
    const CliRun saved = RunCli({"recover", image, "--full", "--to",
                                 out.path().string(), "--path", "Old Stuff"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const auto hashes = FileHashesBelow(out.path());
    for (const auto& [path, item] : wanted) {
      ASSERT_EQ(hashes.count(path), 1u) << path;
      EXPECT_EQ(hashes.at(path), item.sha256) << path;
    }
  }
}

TEST(CliScan, UnformatOnFatIsAFullScan) {
  // Also on a volume made again by mkfs.fat, where the deep pass finds the
  // whole tree.
  for (const char* name : {"fat16", "fat32-reformat"}) {
    SCOPED_TRACE(name);
    const std::string image = FixtureImage(name).string();
    const CliRun full = RunCli({"scan", image, "--json", "--full", "--all"});
    const CliRun unformat =
        RunCli({"scan", image, "--json", "--unformat", "--all"});
    ASSERT_EQ(full.status, 0) << full.err;
    ASSERT_EQ(unformat.status, 0) << unformat.err;
    const JsonScan fullScan = ParseJsonLines(full.out);
    const JsonScan unformatScan = ParseJsonLines(unformat.out);
    EXPECT_EQ(fullScan.order, unformatScan.order);
    EXPECT_FALSE(fullScan.order.empty());
    EXPECT_EQ(unformatScan.summary.at("scan"), "unformat");
    EXPECT_EQ(unformatScan.summary.at("fileSystem"), "FAT");
  }
}

// ---- Failures and usage
// -------------------------------------------------------

TEST(CliScan, RefusesASourceThatDoesNotExist) {
  TempDir dir;
  const std::string missing = (dir.path() / "no such image").string();
  const CliRun run = RunCli({"scan", missing});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "undelex-cli: " + missing + ": No such file or directory\n");
}

TEST(CliScan, RefusesASourceThatIsNeitherDeviceNorImage) {
  TempDir dir;
  for (const std::string& source :
       {dir.path().string(), std::string("/dev/null")}) {
    const CliRun run = RunCli({"scan", source, "--json"});
    EXPECT_EQ(run.status, 2) << source;
    EXPECT_EQ(run.out, "") << source;
    EXPECT_TRUE(run.err.starts_with("undelex-cli: " + source + ": "))
        << run.err;
    EXPECT_NE(run.err.find("not a block device or an image file"),
              std::string::npos)
        << run.err;
  }
}

// A user without rights: the program run as "nobody" (setpriv drops root's
// rights), on a copy of a fixture that only root may read and on one that
// everyone may read. Needs root to make the user, so it skips without.
class CliWithoutRights : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as nobody";
    if (!undel::testing::HasTool("setpriv")) GTEST_SKIP() << "no setpriv";
    // nobody passes through the folder to the images.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec |
                                     fs::perms::others_exec);
  }

  // A copy of the FAT16 fixture with `mode`.
  std::string Image(const char* name, fs::perms mode) {
    const fs::path image = dir_.path() / name;
    fs::copy_file(FixtureImage("fat16"), image);
    fs::permissions(image, mode);
    return image.string();
  }

  static undel::testing::CapturedRun RunAsNobody(
      const std::vector<std::string>& arguments) {
    std::string command =
        "setpriv --reuid=65534 --regid=65534 --clear-groups " +
        undel::testing::ShellQuote(UNDEL_CLI_PATH);
    for (const std::string& argument : arguments) {
      command += " " + undel::testing::ShellQuote(argument);
    }
    return undel::testing::RunCaptured(command);
  }

  TempDir dir_;
};

TEST_F(CliWithoutRights, SaysAnUnreadableSourceNeedsAdministratorRights) {
  const std::string image = Image("root-only.img", fs::perms::owner_read);
  for (const char* command : {"scan", "recover"}) {
    std::vector<std::string> arguments = {command, image};
    if (std::string(command) == "recover") {
      arguments.insert(arguments.end(), {"--to", "/tmp/never-written"});
    }
    const undel::testing::CapturedRun run = RunAsNobody(arguments);
    EXPECT_EQ(run.status, 2) << command;
    EXPECT_EQ(run.out, "") << command;
    EXPECT_EQ(run.err, "undelex-cli: " + image +
                           ": cannot be read without administrator rights; "
                           "run undelex-cli with sudo\n")
        << command;
  }
  EXPECT_FALSE(fs::exists("/tmp/never-written"));
}

TEST_F(CliWithoutRights, ScansAnImageTheUserCanRead) {
  const std::string image =
      Image("everyone.img", fs::perms::owner_read | fs::perms::group_read |
                                fs::perms::others_read);
  const undel::testing::CapturedRun run =
      RunAsNobody({"scan", image, "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"type\":\"summary\""), std::string::npos);
}

TEST_F(CliWithoutRights, DrivesSaysWhyUnmountedVolumesAreMissing) {
  const undel::testing::CapturedRun run = RunAsNobody({"drives"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("block devices cannot be read without administrator "
                         "rights"),
            std::string::npos)
      << run.err;
}

// An image cut short (a rescue that stopped): the scan lists what it could
// read, and says how many sectors it could not, in the text and the JSON.
TEST(CliScan, SaysHowManySectorsAnImageCutShortHid) {
  TempDir dir;
  const fs::path image = dir.path() / "cut.img";
  fs::copy_file(FixtureImage("ntfs"), image);
  fs::resize_file(image, fs::file_size(image) / 2);

  const CliRun json = RunCli({"scan", image.string(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const JsonScan scan = ParseJsonLines(json.out);
  EXPECT_FALSE(scan.items.empty());
  const uint64_t sectors = scan.summary.at("unreadableSectors").get<uint64_t>();
  EXPECT_GT(sectors, 0u);
  EXPECT_LE(sectors, fs::file_size(image) / 512);

  const CliRun text = RunCli({"scan", image.string()});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\n" + std::to_string(sectors) +
                          " sectors could not be read; items in them may be "
                          "missing or incomplete\n"),
            std::string::npos)
      << text.out;
}

TEST(CliScan, ReportsTheEngineErrorForAFileWithoutAFileSystem) {
  TempDir dir;
  const fs::path zeros = dir.path() / "zeros.img";
  undel::testing::WriteFile(zeros, std::vector<uint8_t>(4096, 0));
  const CliRun text = RunCli({"scan", zeros.string()});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err,
            "undelex-cli: " + zeros.string() + ": Is not Fat partition!\n");

  const CliRun json = RunCli({"scan", zeros.string(), "--json"});
  EXPECT_EQ(json.status, 1);
  const JsonScan scan = ParseJsonLines(json.out);
  EXPECT_TRUE(scan.items.empty());
  EXPECT_TRUE(scan.summary.at("fileSystem").is_null());
  EXPECT_EQ(scan.summary.at("succeeded"), false);
  EXPECT_EQ(scan.summary.at("errorCode"), 2815);
  EXPECT_EQ(scan.summary.at("errorText"), "Is not Fat partition!");
}

TEST(CliScan, ReportsTheEngineErrorForAFileTooShortForABootSector) {
  TempDir dir;
  const fs::path tiny = dir.path() / "tiny.img";
  undel::testing::WriteFile(tiny, std::vector<uint8_t>(100, 0));
  const CliRun run = RunCli({"scan", tiny.string(), "--json"});
  EXPECT_EQ(run.status, 1);
  const JsonScan scan = ParseJsonLines(run.out);
  EXPECT_EQ(scan.summary.at("succeeded"), false);
  EXPECT_NE(scan.summary.at("errorCode"), 0);
  const std::string text = scan.summary.at("errorText");
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(run.err, "undelex-cli: " + tiny.string() + ": " + text + "\n");
}

TEST(CliScan, StopsCleanlyOnCtrlC) {
  const std::string image = FixtureImage("sample").string();
  const CliRun run =
      RunCli({"scan", image, "--json"}, /*interruptAtStart=*/true);
  EXPECT_EQ(run.status, 1) << "ended by the signal itself";
  EXPECT_EQ(run.err, "undelex-cli: " + image + ": scan stopped\n");
  const JsonScan scan = ParseJsonLines(run.out);
  EXPECT_TRUE(scan.items.empty());
  EXPECT_EQ(scan.summary.at("stopped"), true);
  EXPECT_EQ(scan.summary.at("succeeded"), false);
}

TEST(CliScan, FailsWhenTheResultsCannotBeWritten) {
  const std::string image = FixtureImage("sample").string();
  for (const char* format : {"--json", "--all"}) {
    const CliRun run = RunCli({"scan", image, format}, false, "/dev/full");
    EXPECT_EQ(run.status, 1) << format;
    EXPECT_EQ(run.err, "undelex-cli: " + image +
                           ": cannot write the results: No space left on "
                           "device\n")
        << format;
  }
}

struct UsageCase {
  const char* label;
  std::vector<std::string> arguments;
};

TEST(CliUsage, RefusesWrongArgumentsWithStatus2) {
  const std::string image = FixtureImage("sample").string();
  const UsageCase cases[] = {
      {"no subcommand", {}},
      {"unknown subcommand", {"undelete", image}},
      {"scan without a source", {"scan"}},
      {"two scan kinds", {"scan", image, "--quick", "--full"}},
      {"full and unformat", {"scan", image, "--unformat", "--full"}},
      {"unknown option", {"scan", image, "--deep"}},
      {"two sources", {"scan", image, image}},
  };
  for (const UsageCase& c : cases) {
    const CliRun run = RunCli(c.arguments);
    EXPECT_EQ(run.status, 2) << c.label;
    EXPECT_EQ(run.out, "") << c.label;
    EXPECT_FALSE(run.err.empty()) << c.label;
  }
}

TEST(CliUsage, HelpIsNoError) {
  const CliRun run = RunCli({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("scan"), std::string::npos) << run.out;
  const CliRun scanHelp = RunCli({"scan", "--help"});
  EXPECT_EQ(scanHelp.status, 0);
  EXPECT_NE(scanHelp.out.find("--unformat"), std::string::npos);
}

TEST(CliScan, PrintsNoProgressWhenStandardErrorIsNoTerminal) {
  const CliRun run = RunCli({"scan", FixtureImage("sample").string()});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

}  // namespace

// An exFAT volume: named so in the summary, every item of the manifest at
// its path with its size, and its time (kept as local time with an offset
// of +05:30) shown in the local time zone with that zone's offset: here
// UTC-03:00, set for the program by TZ.
TEST(CliExfat, ListsItemsWithSizesAndLocalTimes) {
  CliRun run;
  {
    // The program inherits the zone: three hours west of UTC.
    const ScopedTimeZone zone("XST3");
    run = RunCli({"scan", FixtureImage("exfat").string(), "--json", "--all"});
  }
  ASSERT_EQ(run.status, 0) << run.err;
  const JsonScan scan = ParseJsonLines(run.out);
  EXPECT_EQ(scan.summary.at("fileSystem"), "exFAT");
  for (const ManifestItem& item : LoadManifest("exfat")) {
    const auto found = scan.items.find(item.path);
    ASSERT_NE(found, scan.items.end()) << item.path;
    EXPECT_EQ(found->second.at("deleted"), item.deleted) << item.path;
    if (item.isDirectory) continue;
    EXPECT_EQ(found->second.at("size"), item.size) << item.path;
    std::tm utc{};
    ASSERT_NE(::strptime(item.mtime.c_str(), "%Y-%m-%dT%H:%M:%S", &utc),
              nullptr);
    const std::time_t local = ::timegm(&utc) - 3 * 3600;
    std::tm shown{};
    ::gmtime_r(&local, &shown);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S-03:00", &shown);
    EXPECT_EQ(found->second.at("modified"), text) << item.path;
  }
}

// An exFAT image given to `drives` is listed with its size, the free space
// its allocation bitmap counts, and "exFAT".
TEST(CliExfat, DrivesListsTheImageAsExfat) {
  const std::string image = FixtureImage("exfat").string();
  const CliRun run = RunCli({"drives", image});
  ASSERT_EQ(run.status, 0) << run.err;
  const size_t row = run.out.find(image);
  ASSERT_NE(row, std::string::npos) << run.out;
  const std::string line = run.out.substr(row, run.out.find('\n', row) - row);
  EXPECT_NE(line.find("16.00 MB"), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with("exFAT")) << line;
}
