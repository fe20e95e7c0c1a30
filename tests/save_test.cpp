// The pieces of a save that need no volume: safe names and the shortening
// of names too long for Linux, the folders of list rows, folder creation
// that a planted symlink cannot redirect, the automatic renaming (also
// among names in use), the window a read in place takes, the times
// an entry recorded and the padding of the space estimate.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/save/auto_rename.h"
#include "engine/save/folder_maker.h"
#include "engine/save/item_times.h"
#include "engine/save/output_file.h"
#include "engine/save/output_path.h"
#include "engine/save/range_sink.h"
#include "engine/save/space_estimate.h"
#include "tests/command_run.h"
#include "tests/fixtures.h"
#include "tests/scoped_time_zone.h"

namespace undel {
namespace {

namespace fs = std::filesystem;
using testing::ScopedTimeZone;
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

// The folder `parts` below the target folder `target`.
OutputFolder FolderBelow(const fs::path& target,
                         std::vector<std::string> parts) {
  OutputFolder folder = TargetFolder(target.u16string());
  folder.parts = std::move(parts);
  return folder;
}

// The folder made last is not made again while its path still leads to
// it; a level swapped for a symlink since, or a folder removed since, is
// noticed and the levels are made and checked again.
TEST(FolderMakerTest, TrustsTheLastFolderOnlyWhileItIsTheSame) {
  TempDir work;
  const OutputFolder folder = FolderBelow(work.path(), {"a", "b"});
  FolderMaker folders;
  ASSERT_EQ(folders.Make(folder).error, 0);
  ASSERT_TRUE(fs::is_directory(work.path() / "a/b"));
  EXPECT_EQ(folders.Make(folder).error, 0);

  // Removed since: made again.
  fs::remove(work.path() / "a/b");
  EXPECT_EQ(folders.Make(folder).error, 0);
  EXPECT_TRUE(fs::is_directory(work.path() / "a/b"));

  // A level swapped for a symlink to a folder elsewhere that holds a "b":
  // the path now leads to another folder, and the symlink is refused.
  const fs::path elsewhere = work.path() / "elsewhere";
  fs::create_directories(elsewhere / "b");
  fs::rename(work.path() / "a", work.path() / "moved");
  fs::create_directory_symlink(elsewhere, work.path() / "a");
  EXPECT_EQ(folders.Make(folder).error, ENOTDIR);
}

// The save counts the folders it made from what the maker says: a folder
// that was missing is made, one that exists (remembered or not) is not.
TEST(FolderMakerTest, SaysWhetherTheFolderWasMade) {
  TempDir work;
  const OutputFolder folder = FolderBelow(work.path(), {"a", "b"});
  FolderMaker folders;
  EXPECT_TRUE(folders.Make(folder).made);
  EXPECT_FALSE(folders.Make(folder).made);        // remembered
  EXPECT_FALSE(FolderMaker().Make(folder).made);  // found on disk

  // Only the last level missing: it is made.
  fs::remove(work.path() / "a/b");
  EXPECT_TRUE(FolderMaker().Make(folder).made);

  // The target itself missing, no levels below it.
  const OutputFolder target = FolderBelow(work.path() / "new", {});
  EXPECT_TRUE(FolderMaker().Make(target).made);
  EXPECT_FALSE(FolderMaker().Make(target).made);

  // A level that cannot be made is no folder made.
  std::ofstream(work.path() / "file") << "x";
  const FolderMaker::Outcome refused =
      FolderMaker().Make(FolderBelow(work.path(), {"file", "c"}));
  EXPECT_EQ(refused.error, ENOTDIR);
  EXPECT_FALSE(refused.made);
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

// Names in use need not be files: the mount chooses among the names it
// gave already, as a recovery into an empty folder would.
TEST(AutoRenameTest, FreeNameAmongNamesInUse) {
  const std::set<std::string> taken{"report.doc", "report1.doc", "README"};
  const auto inUse = [&](const std::string& name) {
    return taken.contains(name);
  };
  EXPECT_EQ(ChooseFreeName("notes.txt", inUse), "notes.txt");
  EXPECT_EQ(ChooseFreeName("report.doc", inUse), "report11.doc");
  EXPECT_EQ(ChooseFreeName("README", inUse), "README1");
}

// A file of 10 bytes handed over in pieces; the window takes its part of
// each, lets the producer pass over what lies before it, and is done after
// its end.
TEST(RangeSinkTest, TakesTheWindowOnly) {
  struct Case {
    const char* name;
    uint64_t offset;
    size_t length;
    std::string expected;
  };
  const std::string file = "0123456789";
  for (const Case& c :
       {Case{"whole", 0, 10, "0123456789"}, Case{"middle", 3, 4, "3456"},
        Case{"past the end", 8, 5, "89"}, Case{"beyond the file", 12, 3, ""},
        Case{"empty", 4, 0, ""}}) {
    std::string window(c.length, '.');
    RangeSink sink(c.offset, std::as_writable_bytes(std::span(window)));
    uint64_t position = 0;
    // Pieces of 3 bytes; what the sink does not need is passed over.
    while (position < file.size() && !sink.Done()) {
      const uint64_t piece = std::min<uint64_t>(3, file.size() - position);
      if (const uint64_t unneeded = sink.Unneeded(piece); unneeded != 0) {
        sink.PassOver(unneeded);
        position += unneeded;
        continue;
      }
      EXPECT_GT(sink.Needed(piece), 0u) << c.name;
      ASSERT_EQ(
          sink.Take(std::as_bytes(std::span(file).subspan(
              static_cast<size_t>(position), static_cast<size_t>(piece)))),
          0);
      position += piece;
    }
    EXPECT_EQ(window.substr(0, sink.filled()), c.expected) << c.name;
    EXPECT_EQ(sink.filled(), c.expected.size()) << c.name;
  }
  // The window's end cannot wrap: an offset near the top has an empty
  // window, and every byte of a file is passed over.
  std::byte byte{};
  RangeSink top(UINT64_MAX, std::span(&byte, 1));
  EXPECT_EQ(top.Needed(10), 0u);
  EXPECT_EQ(top.Unneeded(10), 10u);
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

// ---- Names longer than Linux holds -----------------------------------------

std::string Repeat(std::string_view text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Whether `text` is well-formed UTF-8 (no sequence cut short).
bool IsWholeUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        return false;
    }
    i += length;
  }
  return true;
}

struct ShortenCase {
  const char* label;
  std::string name;
  std::string keptEnd;  // what the shortened name ends with
};

TEST(ShortenedNameTest, LongNamesFitAndKeepTheirExtension) {
  const std::string umlauts = Repeat("\xC3\xBC", 200);  // 400 bytes
  const std::string cjk = Repeat("\xE6\x96\x87", 250);  // 750 bytes
  const std::vector<ShortenCase> cases = {
      {"TwoByteCharacters", umlauts + " a.txt", ".txt"},
      {"ThreeByteCharacters", cjk + ".docx", ".docx"},
      {"NoExtension", cjk, ""},
      // An extension longer than 16 bytes is part of the name, not kept.
      {"LongExtensionIsCut", umlauts + ".averyveryverylongext", ""},
      // A leading dot begins a hidden name.
      {"HiddenName", "." + umlauts, ""},
      {"NameOfExactlyTheLimit", Repeat("a", 251) + ".txt",
       Repeat("a", 251) + ".txt"},
  };
  for (const ShortenCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string shortened = ShortenedName(c.name);
    EXPECT_LE(shortened.size(), kNameMaxBytes);
    EXPECT_TRUE(IsWholeUtf8(shortened));
    EXPECT_TRUE(shortened.ends_with(c.keptEnd));
    if (c.name.size() <= kNameMaxBytes) {
      EXPECT_EQ(shortened, c.name);
      continue;
    }
    // The beginning is kept, cut at most one character short of the limit.
    const size_t tag = shortened.rfind('~');
    ASSERT_NE(tag, std::string::npos);
    EXPECT_EQ(c.name.compare(0, tag, shortened, 0, tag), 0);
    EXPECT_GE(shortened.size(), kNameMaxBytes - 3);
  }
}

TEST(ShortenedNameTest, NamesThatBeginAlikeStayApart) {
  const std::string base = Repeat("\xC3\xBC", 200);
  const std::string a = ShortenedName(base + " a.txt");
  const std::string b = ShortenedName(base + " b.txt");
  EXPECT_NE(a, b);
  // The same name always gives the same short one.
  EXPECT_EQ(a, ShortenedName(base + " a.txt"));
  // A name from the volume goes through the same rule.
  std::u16string wide(200, u'\u00FC');
  wide += u" a.txt";
  EXPECT_EQ(SafeName(wide), a);
}

TEST(AutoRenameTest, ShortenedNamesAreNumberedWithinTheLimit) {
  TempDir work;
  const std::string folder = work.path().string();
  const std::string name = ShortenedName(Repeat("\xE6\x96\x87", 250) + ".txt");
  ASSERT_GE(name.size(), kNameMaxBytes - 2);
  std::ofstream(work.path() / name) << "x";
  std::set<std::string> taken{name};
  for (int round = 0; round < 4; ++round) {
    const std::string next = ChooseOutputName(folder, name, true);
    SCOPED_TRACE(next);
    EXPECT_LE(next.size(), kNameMaxBytes);
    EXPECT_TRUE(IsWholeUtf8(next));
    EXPECT_TRUE(next.ends_with(Repeat("1", round + 1) + ".txt"));
    EXPECT_TRUE(taken.insert(next).second);
    std::ofstream(work.path() / next) << "x";
    EXPECT_TRUE(fs::exists(work.path() / next));
  }
}

// ---- Recorded times
// -----------------------------------------------------------

void PutU16(uint8_t* bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU64(uint8_t* bytes, size_t offset, uint64_t value) {
  for (size_t i = 0; i < 8; ++i) {
    bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// FAT directory entry fields and the $FILE_NAME bytes' time offsets.
constexpr size_t kFatAttributes = 0x0B;
constexpr size_t kFatAccessDate = 0x12;
constexpr size_t kFatWriteTime = 0x16;
constexpr size_t kFatWriteDate = 0x18;
constexpr size_t kNtfsModified = 16;
constexpr size_t kNtfsAccessed = 32;

constexpr uint16_t FatDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint16_t FatTime(int hour, int minute, int second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

struct FatTimesCase {
  const char* label;
  uint16_t writeDate;
  uint16_t writeTime;
  uint16_t accessDate;
  uint8_t attributes;
  uint8_t isGenuine;
  bool isDirectory;
  std::optional<int64_t> modified;  // seconds, in a zone 2 h ahead of UTC
  std::optional<int64_t> accessed;
};

TEST(RecordedTimesTest, FatTimesAreLocalAndInvalidOnesAbsent) {
  // 2023-07-04 13:14:16 local = 11:14:16 UTC; 2023-07-05 00:00 = 2023-07-04
  // 22:00 UTC.
  constexpr int64_t kWritten = 1688469256;
  constexpr int64_t kAccessed = 1688508000;
  const uint16_t date = FatDate(2023, 7, 4);
  const uint16_t time = FatTime(13, 14, 16);
  const uint16_t access = FatDate(2023, 7, 5);
  const std::vector<FatTimesCase> cases = {
      {"FileWithAllTimes", date, time, access, 0x20, 1, false, kWritten,
       kAccessed},
      {"DateZeroIsNoTime", 0, time, access, 0x20, 1, false, std::nullopt,
       kAccessed},
      {"ImpossibleTime", date, FatTime(24, 0, 0), 0, 0x20, 1, false,
       std::nullopt, std::nullopt},
      {"ThirtiethOfFebruary", FatDate(2023, 2, 30), time, access, 0x20, 1,
       false, std::nullopt, kAccessed},
      {"GenuineFolder", date, time, access, 0x10, 1, true, kWritten, kAccessed},
      // The walk's "$Unknow Folder" carries the scan's time and no folder
      // attribute; the deep pass's Dir<N> placeholders are not genuine.
      {"MadeUpUnknownFolder", date, time, access, 0x00, 1, true, std::nullopt,
       std::nullopt},
      {"PlaceholderFolder", date, time, access, 0x10, 0, true, std::nullopt,
       std::nullopt},
  };
  ScopedTimeZone zone("UNDEL-02");
  for (const FatTimesCase& c : cases) {
    SCOPED_TRACE(c.label);
    FatEntry entry{};
    entry.isGenuine = c.isGenuine;
    PutU16(entry.dirEntry, kFatWriteDate, c.writeDate);
    PutU16(entry.dirEntry, kFatWriteTime, c.writeTime);
    PutU16(entry.dirEntry, kFatAccessDate, c.accessDate);
    entry.dirEntry[kFatAttributes] = c.attributes;
    ResultNode node{};
    node.isDirectory = c.isDirectory ? 1 : 0;
    node.entry = &entry;
    const ItemTimes times = RecordedTimesOf(node, kFatEntryKind);
    EXPECT_EQ(times.modified.has_value(), c.modified.has_value());
    if (times.modified && c.modified) {
      EXPECT_EQ(times.modified->tv_sec, *c.modified);
    }
    EXPECT_EQ(times.accessed.has_value(), c.accessed.has_value());
    if (times.accessed && c.accessed) {
      EXPECT_EQ(times.accessed->tv_sec, *c.accessed);
    }
  }
}

TEST(RecordedTimesTest, NtfsTimesAreUtcTicksAndZeroIsNone) {
  // 2022-03-14 09:26:52.1234567 UTC.
  constexpr uint64_t kTicks =
      (1647250012ull + 11644473600ull) * 10000000 + 1234567;
  NtfsEntry entry{};
  entry.isGenuine = 1;
  PutU64(entry.fileNameInfo, kNtfsModified, kTicks);
  PutU64(entry.fileNameInfo, kNtfsAccessed, 0);
  ResultNode node{};
  node.entry = &entry;
  ItemTimes times = RecordedTimesOf(node, kNtfsEntryKind);
  ASSERT_TRUE(times.modified);
  EXPECT_EQ(times.modified->tv_sec, 1647250012);
  EXPECT_EQ(times.modified->tv_nsec, 123456700);
  EXPECT_FALSE(times.accessed);
  // A made-up folder's time slots hold the scan's time or a record number.
  entry.isGenuine = 0;
  times = RecordedTimesOf(node, kNtfsEntryKind);
  EXPECT_FALSE(times.modified);
  EXPECT_FALSE(times.accessed);
}

TEST(RecordedTimesTest, AbsentTimesLeaveTheItemAlone) {
  TempDir work;
  const fs::path file = work.path() / "f";
  std::ofstream(file) << "x";
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ItemTimes times;
  times.modified = timespec{1000000000, 5};
  ASSERT_EQ(ApplyTimes(file.string(), times), 0);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(after.st_mtim.tv_nsec, 5);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
  EXPECT_EQ(ApplyTimes((work.path() / "missing").string(), times), ENOENT);
}

}  // namespace
}  // namespace undel
