// The drive and volume exports on real block devices and mounts: fixture
// images attached to loop devices (read-only) and mounted with ntfs-3g.
// Needs root; every test skips without it. Every device and mount is undone
// by a guard, also when a test fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/target_check.h"
#include "cli/text.h"
#include "interfaces/undelcore.h"
#include "tests/command_run.h"
#include "tests/drive_queries.h"
#include "tests/fixtures.h"
#include "tests/scan_results.h"

extern char** environ;

namespace undel::testing {
namespace {

namespace fs = std::filesystem;
using undel::cli::EngineText;

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// An image attached read-only to a free loop device, detached again when
// the guard goes. With `kernelPartitions` the kernel reads its partition
// table (losetup -P) and makes a device per partition.
class LoopDevice {
 public:
  explicit LoopDevice(const fs::path& image, bool kernelPartitions = false) {
    const std::optional<std::string> out = RunCommand(
        std::string("losetup -f --show -r ") + (kernelPartitions ? "-P " : "") +
        ShellQuote(image.string()) + " 2>/dev/null");
    if (out) path_ = Trimmed(*out);
  }
  ~LoopDevice() {
    if (!path_.empty()) RunCommand("losetup -d " + ShellQuote(path_));
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  bool attached() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool IsMountPoint(const fs::path& folder) {
  struct stat self {};
  struct stat parent {};
  return ::stat(folder.c_str(), &self) == 0 &&
         ::stat(folder.parent_path().c_str(), &parent) == 0 &&
         self.st_dev != parent.st_dev;
}

// Waits up to ten seconds for `done`.
template <typename Done>
bool WaitFor(Done done) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A read-only ntfs-3g mount of a device or an image file. ntfs-3g stays in
// the foreground (no_detach), so the guard can wait for it to end after
// the unmount: only then is the device free to detach.
class NtfsMount {
 public:
  NtfsMount(const std::string& source, const fs::path& mountPoint)
      : mountPoint_(mountPoint) {
    fs::create_directories(mountPoint);
    std::vector<std::string> arguments = {"ntfs-3g", "-o", "ro,no_detach",
                                          source, mountPoint.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "ntfs-3g", nullptr, nullptr, argv.data(),
                       environ) != 0) {
      pid_ = -1;
      return;
    }
    mounted_ = WaitFor([&] { return IsMountPoint(mountPoint_) || Ended(); });
    mounted_ = mounted_ && IsMountPoint(mountPoint_);
  }
  ~NtfsMount() {
    if (mounted_) RunCommand("umount " + ShellQuote(mountPoint_.string()));
    if (pid_ > 0 && !Ended()) {
      if (!WaitFor([&] { return Ended(); })) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
  }
  NtfsMount(const NtfsMount&) = delete;
  NtfsMount& operator=(const NtfsMount&) = delete;

  bool mounted() const { return mounted_; }
  const fs::path& path() const { return mountPoint_; }
  // The mount point as the drive list writes it.
  std::string listed() const { return mountPoint_.string() + "/"; }

 private:
  bool Ended() {
    if (ended_) return true;
    ended_ = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
    return ended_;
  }

  fs::path mountPoint_;
  pid_t pid_ = -1;
  bool mounted_ = false;
  bool ended_ = false;
};

// A bind mount of a folder, undone when the guard goes.
class BindMount {
 public:
  BindMount(const fs::path& folder, const fs::path& at) : at_(at) {
    fs::create_directories(at);
    mounted_ = RunCommand("mount --bind " + ShellQuote(folder.string()) + " " +
                          ShellQuote(at.string()))
                   .has_value();
  }
  ~BindMount() {
    if (mounted_) RunCommand("umount " + ShellQuote(at_.string()));
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

std::vector<std::string> DriveList() {
  std::vector<std::string> items;
  void* cursor = nullptr;
  EXPECT_EQ(GetDriverList(&cursor), 1);
  EngineText name;
  while (GetDriverName(&cursor, name.slot()) != 0) items.push_back(name.utf8());
  return items;
}

bool Contains(const std::vector<std::string>& items, const std::string& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

uint8_t Check(const fs::path& path) {
  return CheckCurrentDriver(Wide(path.string()).c_str());
}

class RootDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "needs root to attach loop devices and mount volumes";
    }
    if (!fs::exists("/dev/loop-control") || !HasTool("losetup") ||
        !HasTool("ntfs-3g")) {
      GTEST_SKIP() << "no loop devices, losetup or ntfs-3g on this machine";
    }
  }
  void TearDown() override { ClearRecovery(); }

  // A copy of a fixture of its own, so that no other test's loop device or
  // mount uses the same file.
  fs::path CopyOf(const char* fixture) {
    const fs::path copy = folder_.path() / (std::string(fixture) + ".img");
    fs::copy_file(FixtureImage(fixture), copy);
    return copy;
  }

  TempDir folder_;
};

TEST_F(RootDrivesTest, ListsAttachedLoopDevicesWithFileSystemAndSizes) {
  struct Case {
    const char* fixture;
    const char* fileSystem;
  } const cases[] = {
      {"fat12", "FAT"}, {"fat16", "FAT"}, {"fat32", "FAT32"}, {"ntfs", "NTFS"}};
  std::vector<std::unique_ptr<LoopDevice>> devices;
  std::vector<fs::path> images;
  for (const Case& c : cases) {
    images.push_back(CopyOf(c.fixture));
    devices.push_back(std::make_unique<LoopDevice>(images.back()));
    ASSERT_TRUE(devices.back()->attached()) << c.fixture;
  }
  const std::vector<std::string> items = DriveList();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].fixture);
    const std::string& device = devices[i]->path();
    EXPECT_TRUE(Contains(items, device)) << device;
    const Info info = DriverInfo(device);
    ASSERT_EQ(info.result, 1);
    EXPECT_EQ(info.volumeName, device);
    EXPECT_EQ(info.fileSystem, cases[i].fileSystem);
    EXPECT_EQ(info.totalBytes, fs::file_size(images[i]));
    // The device reads the image's bytes: the same allocation data, the
    // same free bytes (compared with the file systems' tools elsewhere).
    const Info image = DriverInfo(images[i].string());
    ASSERT_EQ(image.result, 1);
    EXPECT_EQ(info.freeBytes, image.freeBytes);
    EXPECT_EQ(info.freeToCaller, image.freeBytes);
  }

  // The command line shows the same.
  const std::optional<std::string> lines =
      RunCommand(std::string(UNDEL_CLI_PATH) + " drives --json");
  ASSERT_TRUE(lines);
  size_t seen = 0;
  std::istringstream in(*lines);
  std::string line;
  while (std::getline(in, line)) {
    const nlohmann::json drive = nlohmann::json::parse(line);
    for (size_t i = 0; i < std::size(cases); ++i) {
      if (drive["disk"] != devices[i]->path()) continue;
      ++seen;
      EXPECT_EQ(drive["fileSystem"], cases[i].fileSystem);
      EXPECT_EQ(drive["totalBytes"], fs::file_size(images[i]));
    }
  }
  EXPECT_EQ(seen, std::size(cases));
}

TEST_F(RootDrivesTest, ListsThePartitionsOfADiskTheKernelDoesNotSplit) {
  const fs::path image = CopyOf("mbr-disk");
  const LoopDevice disk(image);
  ASSERT_TRUE(disk.attached());
  const std::vector<std::string> items = DriveList();
  const std::string fat = disk.path() + "/partition-1";
  const std::string ntfs = disk.path() + "/partition-5";
  EXPECT_TRUE(Contains(items, fat));
  EXPECT_TRUE(Contains(items, ntfs));
  EXPECT_FALSE(Contains(items, disk.path()));
  EXPECT_FALSE(Contains(items, disk.path() + "/partition-2"));
  const Info info = DriverInfo(ntfs);
  ASSERT_EQ(info.result, 1);
  EXPECT_EQ(info.volumeName, ntfs);
  EXPECT_EQ(info.fileSystem, "NTFS");
  EXPECT_EQ(info.totalBytes, 8u << 20);

  // The command line shows the partition by its number.
  const std::optional<std::string> lines =
      RunCommand(std::string(UNDEL_CLI_PATH) + " drives --json");
  ASSERT_TRUE(lines);
  EXPECT_NE(lines->find("\"disk\":\"" + disk.path() + ", partition 5\""),
            std::string::npos)
      << *lines;

  // A scan of the listed partition reads the volume there.
  const ScanOutcome scan = ScanNtfs(ntfs);
  ASSERT_TRUE(scan.ended);
  EXPECT_EQ(scan.errorCode, 0) << scan.errorText;
  EXPECT_GT(scan.items.size(), 10u);
  EXPECT_EQ(Check(folder_.path()), 0);
}

TEST_F(RootDrivesTest, ADiskTheKernelSplitIsListedByItsPartitionDevices) {
  const LoopDevice disk(CopyOf("gpt-disk"), true);
  ASSERT_TRUE(disk.attached());
  // udev may take a moment to make the partitions' nodes.
  RunCommand("udevadm settle 2>/dev/null");
  const std::string name = fs::path(disk.path()).filename().string();
  if (!fs::exists("/sys/class/block/" + name + "p1") ||
      !fs::exists(disk.path() + "p1")) {
    GTEST_SKIP() << "the kernel made no partitions of " << disk.path();
  }
  const std::vector<std::string> items = DriveList();
  EXPECT_FALSE(Contains(items, disk.path() + "/partition-1"));
  EXPECT_FALSE(Contains(items, disk.path() + "/partition-2"));
  EXPECT_TRUE(Contains(items, disk.path() + "p1"));
  EXPECT_TRUE(Contains(items, disk.path() + "p2"));
}

TEST_F(RootDrivesTest, ListsAMountedNtfsVolumeByItsMountPoint) {
  const fs::path image = CopyOf("ntfs");
  const Info unmounted = DriverInfo(image.string());
  LoopDevice device(image);
  ASSERT_TRUE(device.attached());
  NtfsMount mount(device.path(), folder_.path() / "mnt");
  ASSERT_TRUE(mount.mounted());

  const std::vector<std::string> items = DriveList();
  EXPECT_TRUE(Contains(items, mount.listed()));
  EXPECT_FALSE(Contains(items, device.path()));  // it is listed as mounted

  const Info info = DriverInfo(mount.listed());
  ASSERT_EQ(info.result, 1);
  EXPECT_EQ(info.volumeName, device.path());
  EXPECT_EQ(info.fileSystem, "NTFS");
  // The file system's own size leaves out the last sector (the backup boot
  // sector), so it is a little less than the device's.
  EXPECT_GT(info.totalBytes, fs::file_size(image) - 64 * 1024);
  EXPECT_LE(info.totalBytes, fs::file_size(image));
  // ntfs-3g counts the same $Bitmap.
  EXPECT_EQ(info.freeBytes, unmounted.freeBytes);
  EXPECT_EQ(info.freeToCaller, unmounted.freeBytes);
  // The same without the trailing separator, and through the device.
  EXPECT_EQ(DriverInfo(mount.path().string()).volumeName, device.path());
  const Info byDevice = DriverInfo(device.path());
  ASSERT_EQ(byDevice.result, 1);
  EXPECT_EQ(byDevice.volumeName, device.path());
  EXPECT_EQ(byDevice.totalBytes, info.totalBytes);

  char root[256] = {};
  char* slot = root;
  const std::string inside = (mount.path() / "Documents/Reports").string();
  ASSERT_EQ(GetVolume(inside.c_str(), &slot, sizeof root), 1);
  EXPECT_EQ(std::string(root), mount.listed());

  const std::optional<std::string> table =
      RunCommand(std::string(UNDEL_CLI_PATH) + " drives");
  ASSERT_TRUE(table);
  bool found = false;
  std::istringstream in(*table);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(mount.listed() + " ")) {
      found = true;
      EXPECT_TRUE(line.ends_with(" NTFS")) << line;
    }
  }
  EXPECT_TRUE(found) << *table;
}

TEST_F(RootDrivesTest, AnswersOneForPathsOnTheScannedDevice) {
  const fs::path image = CopyOf("ntfs");
  LoopDevice device(image);
  ASSERT_TRUE(device.attached());
  NtfsMount mount(device.path(), folder_.path() / "mnt");
  ASSERT_TRUE(mount.mounted());
  EXPECT_EQ(Check(mount.path() / "Documents"), 0);  // nothing scanned yet

  const ScanOutcome scan = ScanNtfs(device.path());
  ASSERT_TRUE(scan.ended);
  ASSERT_EQ(scan.errorCode, 0) << scan.errorText;

  BindMount bind(mount.path() / "Documents", folder_.path() / "bind");
  ASSERT_TRUE(bind.mounted());
  fs::create_directory_symlink(mount.path() / "Documents",
                               folder_.path() / "link");
  fs::create_directory(folder_.path() / "out");
  struct Case {
    fs::path path;
    uint8_t onVolume;
  } const cases[] = {
      {mount.path(), 1},
      {mount.path() / "Documents/Reports", 1},
      {mount.path() / "Documents/not/made/yet", 1},
      {folder_.path() / "bind/Reports", 1},
      {folder_.path() / "link", 1},
      {fs::path(device.path()), 0},  // the device node lives on /dev
      {folder_.path() / "out", 0},
      {"/tmp", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.path), c.onVolume) << c.path;
  }
  EXPECT_FALSE(
      undel::cli::CheckTarget((mount.path() / "Documents").string()).usable);
  EXPECT_TRUE(
      undel::cli::CheckTarget((folder_.path() / "out").string()).usable);
  ClearRecovery();
  EXPECT_EQ(Check(mount.path() / "Documents"), 0);
}

TEST_F(RootDrivesTest, AnswersOneInsideALoopMountOfTheScannedImage) {
  const fs::path image = CopyOf("ntfs");
  LoopDevice device(image);
  ASSERT_TRUE(device.attached());
  NtfsMount mount(device.path(), folder_.path() / "mnt");
  ASSERT_TRUE(mount.mounted());

  const ScanOutcome scan = ScanNtfs(image);
  ASSERT_TRUE(scan.ended);
  ASSERT_EQ(scan.errorCode, 0) << scan.errorText;
  EXPECT_EQ(Check(mount.path() / "Documents"), 1);
  EXPECT_EQ(Check(image), 1);
  EXPECT_EQ(Check(folder_.path()), 0);
  EXPECT_EQ(Check("/tmp"), 0);
}

// The scanned loop device's backing file mounted some other way (here by
// ntfs-3g from the file itself): writing there changes what the scan read.
TEST_F(RootDrivesTest, AnswersOneInsideAnotherMountOfTheLoopDevicesFile) {
  const fs::path image = CopyOf("ntfs");
  LoopDevice device(image);
  ASSERT_TRUE(device.attached());
  NtfsMount mount(image.string(), folder_.path() / "mnt");
  ASSERT_TRUE(mount.mounted());

  const ScanOutcome scan = ScanNtfs(device.path());
  ASSERT_TRUE(scan.ended);
  ASSERT_EQ(scan.errorCode, 0) << scan.errorText;
  EXPECT_EQ(Check(mount.path() / "Documents"), 1);
  EXPECT_EQ(Check(folder_.path()), 0);
  EXPECT_EQ(Check("/tmp"), 0);
}

TEST_F(RootDrivesTest, ListsAndChecksAnImageMountedWithoutALoopDevice) {
  const fs::path image = CopyOf("ntfs");
  NtfsMount mount(image.string(), folder_.path() / "mnt");
  ASSERT_TRUE(mount.mounted());

  EXPECT_TRUE(Contains(DriveList(), mount.listed()));
  const Info info = DriverInfo(mount.listed());
  ASSERT_EQ(info.result, 1);
  EXPECT_EQ(info.volumeName, image.string());
  EXPECT_EQ(info.fileSystem, "NTFS");

  ASSERT_TRUE(ScanNtfs(image).ended);
  EXPECT_EQ(Check(mount.path() / "Documents"), 1);
  EXPECT_EQ(Check(folder_.path()), 0);
}

TEST_F(RootDrivesTest, ScanOfAListedMountPointReadsTheVolumeMountedThere) {
  const fs::path image = CopyOf("sample");
  NtfsMount mount(image.string(), folder_.path() / "mnt");
  ASSERT_TRUE(mount.mounted());
  const std::optional<std::string> listed =
      RunCommand(std::string(UNDEL_CLI_PATH) + " scan --json " +
                 ShellQuote(mount.path().string()));
  ASSERT_TRUE(listed);
  EXPECT_NE(listed->find("\"path\":\"Documents/Quarterly report.docx\""),
            std::string::npos)
      << *listed;
  // A folder inside the volume is not a volume of its own.
  EXPECT_FALSE(RunCommand(std::string(UNDEL_CLI_PATH) + " scan " +
                          ShellQuote((mount.path() / "Documents").string())));
}

}  // namespace
}  // namespace undel::testing
