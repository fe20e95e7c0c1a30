// undelex-cli mount run as a process on the fixture images: the bytes,
// names and times it shows are those of the manifests, it refuses every
// change, and ends cleanly on a signal while a file is open. Mounting needs
// root and FUSE; without them these tests are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli_run.h"
#include "tests/cluster_layout.h"
#include "tests/command_run.h"
#include "tests/fixtures.h"
#include "tests/rescue_map_text.h"
#include "tests/sha256.h"

extern char** environ;

namespace undel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool IsMountPoint(const fs::path& path) {
  std::ifstream table("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    fields >> id >> parent >> device >> root >> mountPoint;
    if (mountPoint == path.string()) return true;
  }
  return false;
}

template <typename Done>
bool WaitFor(Done done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// `undelex-cli mount` running as a child process, its output in a log.
// The guard unmounts and reaps it whatever the test did.
class MountRun {
 public:
  MountRun(const fs::path& mountPoint, std::vector<std::string> arguments)
      : mountPoint_(mountPoint), log_(logDir_.path() / "log") {
    fs::create_directories(mountPoint);
    std::vector<std::string> words{UNDEL_CLI_PATH, "mount"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.push_back(mountPoint.string());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Ctrl-C reaches the child as it would from a terminal.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    if (::posix_spawn(&pid_, UNDEL_CLI_PATH, &actions, &attributes, argv.data(),
                      environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  ~MountRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      Wait(20s);
    }
    if (IsMountPoint(mountPoint_)) {
      RunCommand("fusermount3 -uz " + ShellQuote(mountPoint_.string()));
    }
  }

  // Waits for the file system to appear; false when the child ended first.
  bool WaitUntilMounted() {
    return pid_ > 0 &&
           WaitFor([&] { return IsMountPoint(mountPoint_) || Ended(); }, 60s) &&
           IsMountPoint(mountPoint_);
  }
  // Sends `signal` and waits for the end: the exit status, or -1.
  int StopWith(int signal) {
    ::kill(pid_, signal);
    return Wait(20s);
  }
  int Wait(std::chrono::seconds limit) {
    int status = -1;
    const bool ended = WaitFor(
        [&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (!ended) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Log() const {
    std::stringstream text;
    text << std::ifstream(log_).rdbuf();
    return text.str();
  }

 private:
  bool Ended() {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    return false;
  }

  TempDir logDir_;
  fs::path mountPoint_;
  fs::path log_;
  pid_t pid_ = -1;
};

bool CanMount() {
  return ::geteuid() == 0 && fs::exists("/dev/fuse") && HasTool("fusermount3");
}

// Every file below `folder` by its path from there, with its hash, as
// `find` and `sha256sum` give them.
std::map<std::string, std::string> HashesBelow(const fs::path& folder) {
  const std::optional<std::string> out =
      RunCommand("cd " + ShellQuote(folder.string()) +
                 " && find . -type f -print0 | xargs -0 -r sha256sum");
  std::map<std::string, std::string> hashes;
  if (!out) return hashes;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 66) continue;
    hashes[line.substr(66)] = line.substr(0, 64);  // "HASH  ./path"
  }
  return hashes;
}

std::string TimeText(time_t seconds, bool utc) {
  std::tm parts{};
  if (utc) {
    gmtime_r(&seconds, &parts);
  } else {
    localtime_r(&seconds, &parts);
  }
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

struct MountCase {
  const char* name;
  bool utcTimes;  // NTFS keeps UTC; FAT local wall time
};

class MountFixtureTest : public ::testing::TestWithParam<MountCase> {};

// The deleted files of the fixture read through the mount with the
// manifest's hashes, at their listed paths, with their recorded times.
TEST_P(MountFixtureTest, FilesHaveTheManifestsBytesAndTimes) {
  if (!CanMount()) GTEST_SKIP() << "mounting needs root and FUSE";
  TempDir work;
  const fs::path mountPoint = work.path() / "mnt";
  MountRun mount(mountPoint, {FixtureImage(GetParam().name).string()});
  ASSERT_TRUE(mount.WaitUntilMounted()) << mount.Log();
  const std::map<std::string, std::string> hashes = HashesBelow(mountPoint);
  size_t compared = 0;
  // What lies below a folder whose parent was lost shows under the
  // collecting folder instead.
  std::vector<std::string> movedFolders;
  for (const ManifestItem& item : LoadManifest(GetParam().name)) {
    if (item.isDirectory && item.HasNote("orphan")) {
      movedFolders.push_back(item.path + "/");
    }
    const bool moved = std::any_of(movedFolders.begin(), movedFolders.end(),
                                   [&](const std::string& folder) {
                                     return item.path.starts_with(folder);
                                   });
    if (!item.deleted || moved || !ListedAsInManifest(item)) continue;
    const auto found = hashes.find("./" + item.path);
    ASSERT_NE(found, hashes.end()) << item.path;
    EXPECT_EQ(found->second, item.sha256) << item.path;
    struct stat status {};
    ASSERT_EQ(::stat((mountPoint / item.path).c_str(), &status), 0);
    EXPECT_EQ(static_cast<uint64_t>(status.st_size), item.size);
    EXPECT_EQ(TimeText(status.st_mtime, GetParam().utcTimes), item.mtime)
        << item.path;
    ++compared;
  }
  EXPECT_GT(compared, 0u);
  EXPECT_EQ(mount.StopWith(SIGINT), 0) << mount.Log();
  EXPECT_FALSE(IsMountPoint(mountPoint));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MountFixtureTest,
    ::testing::Values(MountCase{"sample", true}, MountCase{"ntfs", true},
                      MountCase{"fat16", false},
                      MountCase{"fat32-deleted-folders", false},
                      MountCase{"exfat", true}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// What `recover` writes and what the mount shows are the same files: the
// same paths (names made safe, shortened and renamed alike, the collecting
// folders as listed), bytes and modification times.
TEST_P(MountFixtureTest, ShowsWhatRecoverWrites) {
  if (!CanMount()) GTEST_SKIP() << "mounting needs root and FUSE";
  const std::string image = FixtureImage(GetParam().name).string();
  TempDir work;
  const fs::path recovered = work.path() / "recovered";
  const CapturedRun recover = Cli("recover " + ShellQuote(image) + " --to " +
                                  ShellQuote(recovered.string()));
  ASSERT_EQ(recover.status, 0) << recover.err;
  const fs::path mountPoint = work.path() / "mnt";
  MountRun mount(mountPoint, {image});
  ASSERT_TRUE(mount.WaitUntilMounted()) << mount.Log();
  const std::map<std::string, std::string> written = HashesBelow(recovered);
  EXPECT_EQ(HashesBelow(mountPoint), written);
  for (const auto& [path, hash] : written) {
    struct stat original {};
    struct stat shown {};
    ASSERT_EQ(::stat((recovered / path).c_str(), &original), 0);
    ASSERT_EQ(::stat((mountPoint / path).c_str(), &shown), 0) << path;
    EXPECT_EQ(shown.st_mtime, original.st_mtime) << path;
    EXPECT_EQ(shown.st_size, original.st_size) << path;
  }
  EXPECT_FALSE(written.empty());
}

// Nothing on the mount can be changed: writes, new files, folders, renames
// and removals are refused with EROFS. Ctrl-C while a file is open ends
// the program and takes the mount away.
TEST(MountTest, ChangesAreRefusedAndCtrlCUnmountsWithAFileOpen) {
  if (!CanMount()) GTEST_SKIP() << "mounting needs root and FUSE";
  TempDir work;
  const fs::path mountPoint = work.path() / "mnt";
  MountRun mount(mountPoint,
                 {FixtureImage("ntfs-sparse-compressed").string(), "--all"});
  ASSERT_TRUE(mount.WaitUntilMounted()) << mount.Log();
  const fs::path file = mountPoint / "Compressed" / "medium.txt";
  ASSERT_TRUE(fs::exists(file));
  errno = 0;
  EXPECT_LT(::open(file.c_str(), O_WRONLY), 0);
  EXPECT_EQ(errno, EROFS);
  errno = 0;
  EXPECT_LT(::open((mountPoint / "new.txt").c_str(), O_WRONLY | O_CREAT, 0644),
            0);
  EXPECT_EQ(errno, EROFS);
  EXPECT_NE(::mkdir((mountPoint / "folder").c_str(), 0755), 0);
  EXPECT_EQ(errno, EROFS);
  EXPECT_NE(::unlink(file.c_str()), 0);
  EXPECT_EQ(errno, EROFS);
  EXPECT_NE(::rename(file.c_str(), (mountPoint / "moved.txt").c_str()), 0);
  EXPECT_EQ(errno, EROFS);
  EXPECT_NE(::setxattr(file.c_str(), "user.note", "x", 1, 0), 0);
  EXPECT_EQ(errno, EROFS);

  const int open = ::open(file.c_str(), O_RDONLY);
  ASSERT_GE(open, 0);
  char first[16] = {};
  EXPECT_EQ(::read(open, first, sizeof first), 16);
  EXPECT_EQ(mount.StopWith(SIGINT), 0) << mount.Log();
  EXPECT_FALSE(IsMountPoint(mountPoint));
  ::close(open);
}

// fusermount3 -u ends the program as well.
TEST(MountTest, FusermountEndsTheProgram) {
  if (!CanMount()) GTEST_SKIP() << "mounting needs root and FUSE";
  TempDir work;
  const fs::path mountPoint = work.path() / "mnt";
  MountRun mount(mountPoint, {FixtureImage("fat16").string()});
  ASSERT_TRUE(mount.WaitUntilMounted()) << mount.Log();
  ASSERT_TRUE(RunCommand("fusermount3 -u " + ShellQuote(mountPoint.string())));
  EXPECT_EQ(mount.Wait(20s), 0) << mount.Log();
}

// A mount point on the scanned volume (mounted here by ntfs-3g) is refused
// before anything is mounted.
TEST(MountTest, MountPointOnTheScannedVolumeIsRefused) {
  if (!CanMount() || !HasTool("ntfs-3g")) {
    GTEST_SKIP() << "needs root, FUSE and ntfs-3g";
  }
  TempDir work;
  const fs::path volume = work.path() / "volume";
  fs::create_directories(volume);
  const fs::path image = work.path() / "sample.img";
  fs::copy_file(FixtureImage("sample"), image);
  if (!RunCommand("ntfs-3g -o ro " + ShellQuote(image.string()) + " " +
                  ShellQuote(volume.string()))) {
    GTEST_SKIP() << "cannot mount the image with ntfs-3g here";
  }
  const CapturedRun run = Cli("mount " + ShellQuote(image.string()) + " " +
                              ShellQuote(volume.string()));
  RunCommand("fusermount3 -u " + ShellQuote(volume.string()) + " || umount " +
             ShellQuote(volume.string()));
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_FALSE(IsMountPoint(volume));
}

// A file under a block that a rescue never copied reads with zeros there
// and tells how many bytes in user.undelex.unreadable; the others have no
// such attribute.
TEST(MountTest, UnreadableBytesReadAsZerosAndAreCounted) {
  if (!CanMount()) GTEST_SKIP() << "mounting needs root and FUSE";
  const fs::path image = FixtureImage("fat16");
  const ManifestItem photo =
      ManifestItemAt("fat16", "Pictures/Deleted photo.jpg");
  ASSERT_GT(photo.size, 0u);
  const ClusterLayout layout = ReadClusterLayout(image);
  const uint64_t bad = FatClusterPosition(layout, std::stoull(photo.record));
  const uint64_t imageBytes = fs::file_size(image);
  TempDir work;
  const fs::path map = work.path() / "fat16.map";
  std::ofstream(map) << OneBadBlockMap(bad, layout.clusterBytes, imageBytes);
  const fs::path mountPoint = work.path() / "mnt";
  MountRun mount(mountPoint, {image.string(), "--all", "--map", map.string()});
  ASSERT_TRUE(mount.WaitUntilMounted()) << mount.Log();
  const fs::path file = mountPoint / photo.path;
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(bytes.size(), photo.size);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + layout.clusterBytes,
                          [](uint8_t b) { return b == 0; }));
  char value[32] = {};
  const ssize_t length =
      ::getxattr(file.c_str(), "user.undelex.unreadable", value, sizeof value);
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string(value, static_cast<size_t>(length)),
            std::to_string(layout.clusterBytes));
  errno = 0;
  EXPECT_LT(::getxattr((mountPoint / "Pictures" / "Holiday photo.jpg").c_str(),
                       "user.undelex.unreadable", value, sizeof value),
            0);
  EXPECT_EQ(errno, ENODATA);
}

// A compressed file whose first unit does not decompress fails its
// recovery, and through the mount it reads as an I/O error from its first
// byte.
TEST(MountTest, AFileItsRecoveryFailsReadsAsAnIoError) {
  if (!CanMount()) GTEST_SKIP() << "mounting needs root and FUSE";
  TempDir work;
  const fs::path image = work.path() / "damaged.img";
  fs::copy_file(FixtureImage("ntfs-sparse-compressed"), image);
  const ManifestItem small =
      ManifestItemAt("ntfs-sparse-compressed", "Compressed/deleted small.txt");
  ASSERT_GT(small.size, 0u);
  // The first cluster of the file's data, as `scan --json` gives it.
  const CapturedRun scan =
      Cli("scan " + ShellQuote(image.string()) + " --json");
  const std::string key = "\"path\":\"" + small.path + "\"";
  const size_t line = scan.out.find(key);
  ASSERT_NE(line, std::string::npos) << scan.out;
  const size_t field = scan.out.find("\"firstCluster\":", line);
  ASSERT_NE(field, std::string::npos);
  const uint64_t cluster = std::stoull(scan.out.substr(field + 15));
  {
    std::fstream bytes(image, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(static_cast<std::streamoff>(cluster * 4096));
    const char header[2] = {'\xff', '\x0f'};  // chunk signature 0, not 3
    bytes.write(header, 2);
  }
  const fs::path mountPoint = work.path() / "mnt";
  MountRun mount(mountPoint, {image.string()});
  ASSERT_TRUE(mount.WaitUntilMounted()) << mount.Log();
  const int open = ::open((mountPoint / small.path).c_str(), O_RDONLY);
  ASSERT_GE(open, 0);
  char byte = 0;
  errno = 0;
  EXPECT_LT(::read(open, &byte, 1), 0);
  EXPECT_EQ(errno, EIO);
  ::close(open);
}

}  // namespace
}  // namespace undel::testing
