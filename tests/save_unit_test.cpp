// The pieces of a save that need no volume: safe names, the folders of
// list rows, folder creation that a planted symlink cannot redirect, the
// automatic renaming and the padding of the space estimate.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/save/auto_rename.h"
#include "engine/save/output_file.h"
#include "engine/save/output_path.h"
#include "engine/save/space_estimate.h"
#include "tests/command_run.h"
#include "tests/fixtures.h"

namespace undel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct NameCase {
  std::u16string name;
  std::string safe;
};

TEST(SafeNameTest, NamesNeverNameAnotherFolder) {
  const std::vector<NameCase> cases = {
      {u"report.doc", "report.doc"},
      {u"a/b", "a_b"},
      {u"..", "__"},
      {u".", "_"},
      {u"...", "..."},
      {u".hidden", ".hidden"},
      {std::u16string(u"a\0b", 3), "a_b"},
      {u"", ""},
  };
  for (const NameCase& c : cases) EXPECT_EQ(SafeName(c.name), c.safe);
}

struct RowCase {
  std::u16string rowPath;
  std::u16string rootName;
  std::string folder;  // below the target "/out"
};

TEST(ListRowFolderTest, RootNameAndDrivePartAreDropped) {
  const std::vector<RowCase> cases = {
      // The root named after an image path that holds separators.
      {u"/tmp/x/sample.img/docs/old", u"/tmp/x/sample.img", "/out/docs/old"},
      {u"/tmp/x/sample.img//docs/", u"/tmp/x/sample.img", "/out/docs"},
      {u"ROOT", u"ROOT", "/out"},
      // Not beginning with the root's name: the first part is the drive.
      {u"C:/docs/old/", u"ROOT", "/out/docs/old"},
      {u"C:\\docs", u"ROOT", "/out/C:\\docs"},
      {u"ROOT/../../etc", u"ROOT", "/out/__/__/etc"},
      {u"ROOT/./a", u"ROOT", "/out/_/a"},
  };
  const OutputFolder target = TargetFolder(u"/out/");
  for (const RowCase& c : cases) {
    EXPECT_EQ(ListRowFolder(target, c.rowPath, c.rootName).Path(), c.folder)
        << std::string(c.rowPath.begin(), c.rowPath.end());
  }
}

TEST(CreateFolderPathTest, MakesEveryLevelAndRefusesPlantedSymlinks) {
  TempDir work;
  OutputFolder folder = TargetFolder(
      std::u16string(u"") + (work.path() / "new" / "target").u16string());
  folder.parts = {"a", "b"};
  EXPECT_EQ(CreateFolderPath(folder), 0);
  EXPECT_TRUE(fs::is_directory(work.path() / "new/target/a/b"));
  EXPECT_EQ(CreateFolderPath(folder), 0);  // existing levels are fine

  // A symlink below the target that points elsewhere is not followed.
  const fs::path elsewhere = work.path() / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, work.path() / "new/target/link");
  folder.parts = {"link", "c"};
  EXPECT_EQ(CreateFolderPath(folder), ENOTDIR);
  EXPECT_FALSE(fs::exists(elsewhere / "c"));
}

TEST(OutputFileTest, SymlinkIsNotFollowed) {
  TempDir work;
  const fs::path victim = work.path() / "victim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, work.path() / "out.txt");
  OutputFile out;
  EXPECT_EQ(out.Create((work.path() / "out.txt").string()), ELOOP);
  std::ifstream in(victim);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

TEST(AutoRenameTest, OnesGoBeforeTheExtension) {
  TempDir work;
  const std::string folder = work.path().string();
  const auto take = [&](const std::string& name) {
    std::ofstream(work.path() / name) << "x";
    return name;
  };
  EXPECT_EQ(ChooseOutputName(folder, "a.txt", true), "a.txt");
  take("a.txt");
  EXPECT_EQ(take(ChooseOutputName(folder, "a.txt", true)), "a1.txt");
  EXPECT_EQ(take(ChooseOutputName(folder, "a.txt", true)), "a11.txt");
  take("README");
  EXPECT_EQ(ChooseOutputName(folder, "README", true), "README1");
  take("x.tar.gz");
  EXPECT_EQ(ChooseOutputName(folder, "x.tar.gz", true), "x.tar1.gz");
  // A folder of that name counts as taken too; without renaming the name
  // stays.
  fs::create_directory(work.path() / "dir.d");
  EXPECT_EQ(ChooseOutputName(folder, "dir.d", true), "dir1.d");
  EXPECT_EQ(ChooseOutputName(folder, "a.txt", false), "a.txt");
}

TEST(SpaceTallyTest, FilesArePaddedToWholeClusters) {
  SpaceTally tally(4096);
  tally.AddFile(1);
  EXPECT_EQ(tally.total(), 4096u);
  tally.AddFile(0);
  EXPECT_EQ(tally.total(), 4096u);
  tally.AddFile(4097);
  EXPECT_EQ(tally.total(), 4096u * 3);
}

// A 5 GiB file fits an ext4 target with room, never a FAT one.
TEST(SpaceTallyTest, LargeFilesNeedATargetThatHoldsThem) {
  const uint64_t fiveGiB = uint64_t{5} << 30;
  SpaceTally tally(4096);
  tally.AddFile(fiveGiB);
  const TargetVolume ext4{4096, uint64_t{100} << 30, true};
  const TargetVolume fat32{4096, uint64_t{100} << 30, false};
  EXPECT_TRUE(tally.Fits(ext4));
  EXPECT_FALSE(tally.Fits(fat32));
  SpaceTally small(4096);
  small.AddFile((uint64_t{1} << 32) - 1);
  EXPECT_TRUE(small.Fits(fat32));
}

TEST(TargetVolumeTest, AFolderStillToBeMadeIsAskedThroughItsParent) {
  TempDir work;
  const std::optional<TargetVolume> volume =
      QueryTargetVolume((work.path() / "not/yet/there").string());
  ASSERT_TRUE(volume.has_value());
  EXPECT_GT(volume->clusterBytes, 0u);
  EXPECT_TRUE(volume->holdsLargeFiles);  // the temporary folder is not FAT
}

TEST(TargetVolumeTest, AFatMountCannotHoldLargeFiles) {
  if (::geteuid() != 0 || !testing::HasTool("mkfs.fat")) {
    GTEST_SKIP() << "needs root and mkfs.fat to mount a FAT volume";
  }
  TempDir work;
  const fs::path image = work.path() / "fat32.img";
  const fs::path mountPoint = work.path() / "mnt";
  fs::create_directory(mountPoint);
  ASSERT_TRUE(testing::RunCommand("mkfs.fat -F 32 -C " +
                                  testing::ShellQuote(image.string()) +
                                  " 40000 >/dev/null 2>&1"));
  if (!testing::RunCommand(
          "mount -o loop " + testing::ShellQuote(image.string()) + " " +
          testing::ShellQuote(mountPoint.string()) + " 2>/dev/null")) {
    GTEST_SKIP() << "cannot mount a loop device here";
  }
  const std::optional<TargetVolume> volume =
      QueryTargetVolume(mountPoint.string());
  ::umount(mountPoint.c_str());
  ASSERT_TRUE(volume.has_value());
  EXPECT_FALSE(volume->holdsLargeFiles);
}

}  // namespace
}  // namespace undel
