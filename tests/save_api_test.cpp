// Recovery through the exports: every deleted file of each fixture image
// written out and compared with its manifest, the tree and list requests,
// the space estimates and the failures a save must survive.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"
#include "tests/api_scan_support.h"
#include "tests/cluster_layout.h"
#include "tests/fixtures.h"
#include "tests/output_files.h"
#include "tests/scoped_time_zone.h"
#include "tests/sha256.h"

namespace undel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Offset of the real size in the $FILE_NAME bytes kept by an NTFS entry.
constexpr size_t kFileNameRealSizeOffset = 48;
// Offset of the file size in a FAT directory entry.
constexpr size_t kDirEntrySizeOffset = 28;
// FAT16 boot sector fields.
constexpr size_t kBytesPerSectorOffset = 11;
constexpr size_t kReservedSectorsOffset = 14;
constexpr size_t kFatCountOffset = 16;
constexpr size_t kSectorsPerFatOffset = 22;

std::string FileSha(const fs::path& path) { return Sha256Hex(ReadFile(path)); }

struct FixtureCase {
  const char* name;
  bool ntfs;
};

class RecoverFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

// Every deleted file whose clusters were not reused comes back byte for byte
// in its folder, and the image itself is not changed by the scan or the
// save.
TEST_P(RecoverFixtureTest, EveryDeletedFileMatchesItsManifest) {
  const FixtureCase fixture = GetParam();
  const fs::path image = FixtureImage(fixture.name);
  const std::string imageBefore = FileSha(image);
  ResultNode* root = ScanToEnd(image, fixture.ntfs);
  ASSERT_NE(root, nullptr);
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), root, 0), 1);
  const SaveCounts counts = WaitForSave();
  ASSERT_TRUE(counts.finished);
  EXPECT_EQ(FileSha(image), imageBefore);

  const std::map<std::string, std::string> written = OutputFiles(out.path());
  std::set<std::string> writtenHashes;
  for (const auto& [path, sha] : written) writtenHashes.insert(sha);
  // Items whose folder became an orphan (NTFS) or whose name lost its first
  // letter (FAT) have another path; they are found by their contents.
  std::vector<std::string> movedFolders;
  size_t expected = 0;
  for (const ManifestItem& item : LoadManifest(fixture.name)) {
    if (item.isDirectory && item.HasNote("orphan")) {
      movedFolders.push_back(item.path + "/");
    }
    // A file whose fragments lay around files deleted since cannot be told
    // from them: no guess from the FAT finds it.
    if (!item.deleted || item.isDirectory || item.HasNote("overwritten") ||
        item.HasNote("record-reused") || item.HasNote("reused-fragments")) {
      continue;
    }
    ++expected;
    bool moved = item.HasNote("orphan") || item.HasNote("first-char-lost") ||
                 item.HasNote("unicode");
    for (const std::string& folder : movedFolders) {
      if (item.path.starts_with(folder)) moved = true;
    }
    if (moved) {
      EXPECT_TRUE(writtenHashes.contains(item.sha256)) << item.path;
    } else {
      const auto found = written.find(item.path);
      ASSERT_NE(found, written.end()) << item.path;
      EXPECT_EQ(found->second, item.sha256) << item.path;
    }
  }
  EXPECT_GE(counts.filesSaved, expected);
  EXPECT_EQ(counts.filesSaved, written.size());
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RecoverFixtureTest,
    ::testing::Values(FixtureCase{"sample", true}, FixtureCase{"ntfs", true},
                      FixtureCase{"fat12", false}, FixtureCase{"fat16", false},
                      FixtureCase{"fat32", false},
                      FixtureCase{"fat16-fragments", false},
                      FixtureCase{"fat32-deleted-folders", false}),
    [](const auto& info) {
      // Test names take no hyphens.
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// Every file of the compressed and sparse fixture, live and deleted, comes
// back byte for byte through the exports: holes as zeros, LZNT1 units
// decompressed, and the all-hole file whose valid data length is 0.
TEST(NtfsSaveTest, CompressedAndSparseFilesAreByteExact) {
  ResultNode* root = ScanToEnd(FixtureImage("ntfs-sparse-compressed"), true);
  ASSERT_NE(root, nullptr);
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), root, 1), 1);
  const SaveCounts counts = WaitForSave();
  ASSERT_TRUE(counts.finished);
  const std::map<std::string, std::string> written = OutputFiles(out.path());
  for (const ManifestItem& item : LoadManifest("ntfs-sparse-compressed")) {
    if (item.isDirectory) continue;
    const auto found = written.find(item.path);
    ASSERT_NE(found, written.end()) << item.path;
    EXPECT_EQ(found->second, item.sha256) << item.path;
  }
}

class SampleSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ScanToEnd(FixtureImage("sample"), true);
    ASSERT_NE(root_, nullptr);
    SetAutoRename(1);
  }

  ResultNode* root_ = nullptr;
  TempDir out_;
};

// The ticked request writes the ticked deleted file into a folder made for
// its partly ticked folder, and nothing else.
TEST_F(SampleSaveTest, TickedFileGoesIntoItsFolder) {
  ClickNtfsNode(root_, kUnticked);
  ResultNode* report = FindNode(root_, "Documents/Quarterly report.docx");
  ASSERT_NE(report, nullptr);
  ClickNtfsNode(report, kTicked);
  ClickNtfsNode(FindNode(root_, "Documents/Budget 2024.csv"), kTicked);  // live
  ASSERT_EQ(SaveDeleteFile(Wide(out_.path() / "").c_str()), 1);
  const SaveCounts counts = WaitForSave();
  EXPECT_EQ(counts.filesSaved, 1u);
  EXPECT_EQ(counts.foldersCreated, 1u);
  const auto written = OutputFiles(out_.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written.begin()->first, "Documents/Quarterly report.docx");
}

TEST_F(SampleSaveTest, EstimateOfNothingTickedIsZeroAndFits) {
  ClickNtfsNode(root_, kUnticked);
  uint64_t estimate = 99;
  EXPECT_EQ(GetSaveSize(Wide(out_.path()).c_str(), nullptr, &estimate), 1);
  EXPECT_EQ(estimate, 0u);
}

// A one-byte file takes one cluster of the target; a file of 5 GiB is too
// large for a FAT target only (the target here is not FAT).
TEST_F(SampleSaveTest, EstimatePadsToTargetClusters) {
  ClickNtfsNode(root_, kUnticked);
  ResultNode* file = FindNode(root_, "Photos/IMG_0042.jpg");
  ASSERT_NE(file, nullptr);
  ClickNtfsNode(file, kTicked);
  auto* entry = static_cast<NtfsEntry*>(file->entry);
  uint64_t realSize = 0;
  std::memcpy(&realSize, entry->fileNameInfo + kFileNameRealSizeOffset, 8);
  const uint64_t one = 1;
  std::memcpy(entry->fileNameInfo + kFileNameRealSizeOffset, &one, 8);
  struct statvfs target {};
  ASSERT_EQ(::statvfs(out_.path().c_str(), &target), 0);
  uint64_t estimate = 0;
  EXPECT_EQ(GetSaveSize(Wide(out_.path()).c_str(), nullptr, &estimate), 1);
  EXPECT_EQ(estimate, target.f_frsize);

  // 5 GiB: the free space decides, not the 4 GiB limit of FAT.
  const uint64_t huge = uint64_t{5} << 30;
  std::memcpy(entry->fileNameInfo + kFileNameRealSizeOffset, &huge, 8);
  const bool room = uint64_t{target.f_bavail} * target.f_frsize >= huge;
  EXPECT_EQ(GetSaveSize(Wide(out_.path()).c_str(), nullptr, &estimate),
            room ? 1 : 0);
  EXPECT_EQ(estimate, huge);
  std::memcpy(entry->fileNameInfo + kFileNameRealSizeOffset, &realSize, 8);
}

// Saved three times into one folder: the name, then a "1" before the
// extension, then another.
TEST_F(SampleSaveTest, ExistingNamesAreRenamed) {
  ResultNode* file = FindNode(root_, "Documents/shopping list.txt");
  ASSERT_NE(file, nullptr);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(SaveMenuFile(Wide(out_.path()).c_str(), file, 0), 1);
    EXPECT_EQ(WaitForSave().filesSaved, 1u);
  }
  const auto written = OutputFiles(out_.path());
  EXPECT_EQ(written.size(), 3u);
  for (const char* name :
       {"shopping list.txt", "shopping list1.txt", "shopping list11.txt"}) {
    EXPECT_TRUE(written.contains(name)) << name;
  }
  // Without renaming the file is replaced.
  SetAutoRename(0);
  EXPECT_EQ(GetAutoRename(), 0);
  ASSERT_EQ(SaveMenuFile(Wide(out_.path()).c_str(), file, 0), 1);
  WaitForSave();
  EXPECT_EQ(OutputFiles(out_.path()).size(), 3u);
  SetAutoRename(1);
}

// A resident file whose record cannot be read is not saved: no file of
// zeros, and the read error is recorded.
TEST_F(SampleSaveTest, UnreadableResidentRecordIsAFailedSave) {
  ResultNode* file = FindNode(root_, "Documents/shopping list.txt");
  ASSERT_NE(file, nullptr);
  auto* entry = static_cast<NtfsEntry*>(file->entry);
  ASSERT_EQ(entry->isResident, 1);
  Extent* place = entry->extents.firstExtent->extent;
  const uint64_t sector = place->startCluster;
  // A record far past the image's end.
  place->startCluster = kResidentExtentFlag | uint64_t{1} << 40;
  ASSERT_EQ(SaveMenuFile(Wide(out_.path()).c_str(), file, 0), 1);
  EXPECT_EQ(WaitForSave().filesSaved, 0u);
  place->startCluster = sector;
  EXPECT_TRUE(OutputFiles(out_.path()).empty());
  EXPECT_NE(LastEngineError().code, 0);
}

// Names from the volume cannot leave the target: ".." and "a/b" become
// plain names inside it.
TEST_F(SampleSaveTest, CraftedNamesStayInsideTheTarget) {
  static const char16_t kDotDot[] = u"..";
  static const char16_t kSlashed[] = u"a/b";
  ResultNode* folder = FindNode(root_, "Projects/Old draft");
  ResultNode* file = FindNode(root_, "Projects/Old draft/outline.txt");
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(file, nullptr);
  auto* folderEntry = static_cast<NtfsEntry*>(folder->entry);
  auto* fileEntry = static_cast<NtfsEntry*>(file->entry);
  const OwnedText folderName = folderEntry->longName;
  const OwnedText fileName = fileEntry->longName;
  folderEntry->longName = OwnedText{kDotDot, 2};
  fileEntry->longName = OwnedText{kSlashed, 3};
  const fs::path target = out_.path() / "t";
  ASSERT_EQ(SaveMenuFile(Wide(target).c_str(), folder, 0), 1);
  const SaveCounts counts = WaitForSave();
  folderEntry->longName = folderName;
  fileEntry->longName = fileName;
  EXPECT_EQ(counts.filesSaved, 2u);
  const auto written = OutputFiles(out_.path());
  EXPECT_TRUE(written.contains("t/__/a_b")) << written.begin()->first;
  EXPECT_EQ(written.size(), 2u);
}

// The engine itself refuses a target whose files would land on the scanned
// volume (here the image file itself), whatever its caller checked.
TEST_F(SampleSaveTest, TargetOnTheScannedVolumeIsRefused) {
  const std::u16string image = Wide(FixtureImage("sample"));
  EXPECT_EQ(SaveMenuFile(image.c_str(), root_, 0), 0);
  EXPECT_EQ(SaveDeleteFile(image.c_str()), 0);
  EXPECT_TRUE(ReadSaveCounts().finished);
}

// An engine whose folder holds no librankwell.so (a copy of the library
// loaded from elsewhere) counts and saves nothing for a list request, and
// says so in its error record.
TEST(ListSaveTest, WithoutRankwellNothingIsCountedOrSaved) {
  Dl_info info{};
  ASSERT_NE(::dladdr(reinterpret_cast<const void*>(&SaveDeleteFile1), &info),
            0);
  TempDir lonely;
  const fs::path copy = lonely.path() / "libundelcore.so";
  fs::copy_file(info.dli_fname, copy);
  void* engine = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(engine, nullptr) << ::dlerror();
  const auto symbol = [&](const char* name) { return ::dlsym(engine, name); };
  auto* setNtfs = reinterpret_cast<decltype(&SetNtfs)>(symbol("SetNtfs"));
  auto* procNtfs = reinterpret_cast<decltype(&ProcNtfs)>(symbol("ProcNtfs"));
  auto* getProgress =
      reinterpret_cast<decltype(&GetProgress)>(symbol("GetProgress"));
  auto* getSaveSize1 =
      reinterpret_cast<decltype(&GetSaveSize1)>(symbol("GetSaveSize1"));
  auto* saveDeleteFile1 =
      reinterpret_cast<decltype(&SaveDeleteFile1)>(symbol("SaveDeleteFile1"));
  auto* getProgressSave =
      reinterpret_cast<decltype(&GetProgressSave)>(symbol("GetProgressSave"));
  auto* getLastError = reinterpret_cast<decltype(&GetLastEngineError)>(
      symbol("GetLastEngineError"));
  ASSERT_TRUE(setNtfs && procNtfs && getProgress && getSaveSize1 &&
              saveDeleteFile1 && getProgressSave && getLastError);

  const std::u16string image = Wide(FixtureImage("sample"));
  setNtfs(1);
  ASSERT_EQ(procNtfs(u"ROOT", image.c_str(), 0, 0), 1);
  uint8_t finished = 0;
  for (int i = 0; i < 10000 && !finished; ++i) {
    std::this_thread::sleep_for(2ms);
    getProgress(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                &finished);
  }
  ASSERT_TRUE(finished);
  const uint32_t list = AddList();
  FieldAdd(u"path", kRankwellText, list);
  Add(list);
  SetValue(u"ROOT", 0, list);
  const std::u16string target = Wide(lonely.path() / "out");
  uint64_t estimate = 99;
  EXPECT_EQ(getSaveSize1(target.c_str(), 0, &estimate, list, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(estimate, 0u);
  ASSERT_EQ(saveDeleteFile1(target.c_str(), list, 0, 0, 0, 0, 0), 1);
  uint64_t saved = 0;
  finished = 0;
  for (int i = 0; i < 10000 && !finished; ++i) {
    std::this_thread::sleep_for(2ms);
    getProgressSave(nullptr, nullptr, &saved, nullptr, nullptr, &finished);
  }
  EXPECT_TRUE(finished);
  EXPECT_EQ(saved, 0u);
  int32_t code = 0;
  getLastError(&code, nullptr);
  EXPECT_EQ(code, ELIBACC);
  EXPECT_FALSE(fs::exists(lonely.path() / "out"));
}

// A stop ends the save at its next piece: not every file is written.
TEST(SaveStopTest, StopEndsTheSave) {
  ResultNode* root = ScanToEnd(FixtureImage("ntfs"), true);
  ASSERT_NE(root, nullptr);
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), root, 0), 1);
  NtfsSavePause();
  NtfsSaveStop();
  const SaveCounts counts = WaitForSave();
  EXPECT_TRUE(counts.finished);
  EXPECT_LT(counts.filesSaved, 100u);
  EXPECT_EQ(NtfsSaveStop(), 1);  // no worker any more
  // A file the stop cut short is not left behind.
  uint64_t filesOnDisk = 0;
  for (const auto& item : fs::recursive_directory_iterator(out.path())) {
    if (item.is_regular_file()) ++filesOnDisk;
  }
  EXPECT_EQ(filesOnDisk, counts.filesSaved);
}

// Live files of many runs, saved one at a time: pieces of 64 KiB cross
// run boundaries (6 runs in 23,000 bytes; 330 runs in 1,350,000 bytes,
// whose runs come through an attribute list).
TEST(NtfsSaveTest, ManyRunFilesAreCopiedWhole) {
  ResultNode* root = ScanToEnd(FixtureImage("ntfs"), true);
  ASSERT_NE(root, nullptr);
  std::map<std::string, std::string> expected;
  for (const ManifestItem& item : LoadManifest("ntfs")) {
    expected[item.path] = item.sha256;
  }
  for (const char* path : {"Data/fragmented.dat", "Data/attrlist.dat"}) {
    SCOPED_TRACE(path);
    ResultNode* node = FindNode(root, path);
    ASSERT_NE(node, nullptr);
    TempDir out;
    ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), node, 1), 1);
    const SaveCounts counts = WaitForSave();
    ASSERT_TRUE(counts.finished);
    EXPECT_EQ(counts.filesSaved, 1u);
    const std::string name = fs::path(path).filename().string();
    EXPECT_EQ(FileSha(out.path() / name), expected.at(path));
  }
}

// Past the valid data length the file reads as zeros, whatever its
// clusters hold; the file keeps its size.
TEST(NtfsSaveTest, BytesPastTheValidDataLengthAreZeros) {
  ResultNode* root = ScanToEnd(FixtureImage("ntfs"), true);
  ASSERT_NE(root, nullptr);
  ResultNode* node = FindNode(root, "Data/fifty.bin");
  ASSERT_NE(node, nullptr);
  auto* entry = static_cast<NtfsEntry*>(node->entry);
  ASSERT_EQ(entry->isResident, 0);
  EXPECT_EQ(uint64_t{entry->initializedSize}, 51'200u);  // as $DATA says
  entry->initializedSize = 5'000;
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), node, 1), 1);
  EXPECT_EQ(WaitForSave().filesSaved, 1u);
  const std::vector<uint8_t> saved = ReadFile(out.path() / "fifty.bin");
  ASSERT_EQ(saved.size(), 51'200u);
  // The valid part is the file's text; the rest is zeros.
  EXPECT_EQ(saved[0], uint8_t{'D'});
  EXPECT_NE(saved[4'999], 0);
  EXPECT_TRUE(std::all_of(saved.begin() + 5'000, saved.end(),
                          [](uint8_t b) { return b == 0; }));
}

// A live file whose chain ends after its first cluster is read on from
// the next cluster up to its size.
TEST(FatSaveTest, ShortChainIsReadOnContiguously) {
  TempDir work;
  const fs::path image = work.path() / "fat16.img";
  fs::copy_file(FixtureImage("fat16"), image);
  std::vector<uint8_t> bytes = ReadFile(image);
  const auto u16 = [&](size_t offset) {
    return static_cast<uint32_t>(bytes[offset] | bytes[offset + 1] << 8);
  };
  const uint32_t bytesPerSector = u16(kBytesPerSectorOffset);
  const uint32_t fatStart = u16(kReservedSectorsOffset) * bytesPerSector;
  const uint32_t fatBytes = u16(kSectorsPerFatOffset) * bytesPerSector;
  const ManifestItem photo =
      ManifestItemAt("fat16", "Pictures/Holiday photo.jpg");
  ASSERT_EQ(photo.size, 40000u);
  const uint32_t firstCluster = std::stoul(photo.record);
  for (uint32_t copy = 0; copy < bytes[kFatCountOffset]; ++copy) {
    const size_t entry = fatStart + copy * fatBytes + firstCluster * 2;
    bytes[entry] = 0xFF;  // end of chain after the first cluster
    bytes[entry + 1] = 0xFF;
  }
  WriteFile(image, bytes);

  ResultNode* root = ScanToEnd(image, false);
  ASSERT_NE(root, nullptr);
  ResultNode* file = FindNode(root, "Pictures/Holiday photo.jpg");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(SaveMenuFile(Wide(work.path() / "out").c_str(), file, 1), 1);
  EXPECT_EQ(WaitForSave().filesSaved, 1u);
  EXPECT_EQ(FileSha(work.path() / "out" / "Holiday photo.jpg"), photo.sha256);
}

// A file of size 0 is written as an empty file and counted.
TEST(FatSaveTest, ZeroSizeFileIsWrittenEmpty) {
  ResultNode* root = ScanToEnd(FixtureImage("fat12"), false);
  ASSERT_NE(root, nullptr);
  ResultNode* file = FindNode(root, "Deleted in root.txt");
  ASSERT_NE(file, nullptr);
  auto* entry = static_cast<FatEntry*>(file->entry);
  uint8_t size[4];
  std::memcpy(size, entry->dirEntry + kDirEntrySizeOffset, 4);
  std::memset(entry->dirEntry + kDirEntrySizeOffset, 0, 4);
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), file, 0), 1);
  const SaveCounts counts = WaitForSave();
  std::memcpy(entry->dirEntry + kDirEntrySizeOffset, size, 4);
  EXPECT_EQ(counts.filesSaved, 1u);
  ASSERT_TRUE(fs::exists(out.path() / "Deleted in root.txt"));
  EXPECT_EQ(fs::file_size(out.path() / "Deleted in root.txt"), 0u);
}

// A search list: rows not ticked and rows without a node are skipped, the
// path below the root's name becomes the folder.
TEST_F(SampleSaveTest, ListRowsWithTickAndNodeAreSaved) {
  constexpr int32_t kPath = 0, kTick = 1, kNode = 2;
  const uint32_t list = AddList();
  ASSERT_NE(list, 0u);
  FieldAdd(u"path", kRankwellText, list);
  FieldAdd(u"tick", kRankwellInteger, list);
  FieldAdd(u"node", kRankwellInteger, list);
  const auto addRow = [&](const char16_t* path, int64_t tick,
                          ResultNode* node) {
    Add(list);
    SetValue(path, kPath, list);
    SetValue(&tick, kTick, list);
    const int64_t pointer =
        static_cast<int64_t>(reinterpret_cast<uintptr_t>(node));
    SetValue(&pointer, kNode, list);
  };
  addRow(u"ROOT/Photos", kTicked, FindNode(root_, "Photos/IMG_0042.jpg"));
  addRow(u"ROOT/Documents", kTicked, nullptr);
  addRow(u"ROOT/Documents", kUnticked,
         FindNode(root_, "Documents/Quarterly report.docx"));
  const std::u16string target = Wide(out_.path() / "");
  uint64_t estimate = 0;
  EXPECT_EQ(GetSaveSize1(target.c_str(), 0, &estimate, list, kTick, kPath, 0,
                         kNode, kTicked),
            1);
  struct statvfs volume {};
  ASSERT_EQ(::statvfs(out_.path().c_str(), &volume), 0);
  EXPECT_EQ(estimate,
            (48000 + volume.f_frsize - 1) / volume.f_frsize * volume.f_frsize);
  ASSERT_EQ(
      SaveDeleteFile1(target.c_str(), list, kTick, kPath, 0, kNode, kTicked),
      1);
  const SaveCounts counts = WaitForSave();
  EXPECT_EQ(counts.filesSaved, 1u);
  EXPECT_EQ(counts.foldersCreated, 1u);
  const auto written = OutputFiles(out_.path());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written.begin()->first, "Photos/IMG_0042.jpg");
}

// A target that runs out of room: the file that does not fit fails with
// ENOSPC and is removed, the save goes on with the next files.
TEST_F(SampleSaveTest, FullTargetFailsOneFileAndGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path small = out_.path() / "small";
  fs::create_directory(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  ASSERT_EQ(SaveMenuFile(Wide(small).c_str(), root_, 0), 1);
  const SaveCounts counts = WaitForSave();
  const auto written = OutputFiles(small);
  const int32_t error = LastEngineError().code;
  ::umount(small.c_str());
  EXPECT_EQ(error, ENOSPC);
  EXPECT_GE(counts.filesSaved, 2u);
  EXPECT_LT(counts.filesSaved, 5u);
  // What is there was written in full.
  EXPECT_EQ(written.size(), counts.filesSaved);
  EXPECT_FALSE(written.contains("Photos/IMG_0042.jpg"));
}

// ---- Recorded times and long names -----------------------------------------

// Seconds since 1970 of a manifest time read as UTC.
int64_t UtcSeconds(const std::string& text) {
  std::tm fields{};
  EXPECT_NE(::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &fields), nullptr)
      << text;
  return ::timegm(&fields);
}

// A zone without daylight saving, 5 h 30 min ahead of UTC: the engine reads
// FAT times in it while a test holds it.
constexpr const char* kLocalZone = "UNDEL-05:30";
constexpr int64_t kLocalZoneAheadOfUtc = 5 * 3600 + 30 * 60;

// Whether the node at `listed` stands for the manifest item: the same path,
// or, for a deleted FAT name without a long name, the same path but for the
// lost first letter of its last part.
bool SamePath(const std::string& listed, const ManifestItem& item) {
  if (listed == item.path) return true;
  if (!item.HasNote("first-char-lost") || listed.size() != item.path.size()) {
    return false;
  }
  const size_t last = item.path.rfind('/') + 1;  // npos + 1 = 0
  return listed.compare(0, last, item.path, 0, last) == 0 &&
         listed.compare(last + 1, std::string::npos, item.path, last + 1) == 0;
}

struct ListedNode {
  ResultNode* node;
  std::string path;
};

// Every listed node below `root` with its path from the root.
std::vector<ListedNode> ListedNodes(ResultNode* root) {
  std::vector<ListedNode> nodes;
  std::vector<ListedNode> pending{{root, ""}};
  while (!pending.empty()) {
    const ListedNode at = pending.back();
    pending.pop_back();
    for (ResultNode* child = at.node->firstChild; child != nullptr;
         child = child->nextSibling) {
      if (!child->isListed) continue;
      const std::string path = at.path.empty()
                                   ? NodeNameUtf8(child)
                                   : at.path + "/" + NodeNameUtf8(child);
      nodes.push_back({child, path});
      pending.push_back({child, path});
    }
  }
  return nodes;
}

struct TimesCase {
  const char* name;
  const char* label;  // the case's name in the test list
  bool ntfs;
};

class RecordedTimesTest : public ::testing::TestWithParam<TimesCase> {
 protected:
  void TearDown() override {
    SetKeepTimes(1);
    SetAutoRename(1);
  }

  // The expected time of a manifest time: NTFS times are UTC, FAT times
  // local wall-clock time.
  int64_t Expected(const std::string& text) const {
    return UtcSeconds(text) - (GetParam().ntfs ? 0 : kLocalZoneAheadOfUtc);
  }

  ScopedTimeZone zone_{kLocalZone};
};

// Every file and folder that a save writes gets the modification and access
// times of the volume ($STANDARD_INFORMATION on NTFS, which the fixture
// makes differ from $FILE_NAME; the entry's write and access dates on FAT),
// folders after their contents; names too long for Linux are shortened and
// nothing is lost for its name.
TEST_P(RecordedTimesTest, FilesAndFoldersGetTheirRecordedTimes) {
  const TimesCase fixture = GetParam();
  // A FAT quick scan does not read deleted folders: the full one does.
  ResultNode* root =
      ScanToEnd(FixtureImage(fixture.name), fixture.ntfs, !fixture.ntfs);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(GetKeepTimes(), 1);
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), root, 1), 1);
  const SaveCounts counts = WaitForSave();
  ASSERT_TRUE(counts.finished);
  uint64_t timesNotSet = 99;
  GetTimesNotSet(&timesNotSet);
  EXPECT_EQ(timesNotSet, 0u);

  const std::vector<ManifestItem> manifest = LoadManifest(fixture.name);
  const std::vector<ListedNode> nodes = ListedNodes(root);
  std::set<std::string> writtenPaths;
  size_t checkedFiles = 0;
  size_t checkedFolders = 0;
  for (const ManifestItem& item : manifest) {
    ASSERT_FALSE(item.atime.empty()) << item.path;
    const auto node = std::find_if(
        nodes.begin(), nodes.end(),
        [&](const ListedNode& listed) { return SamePath(listed.path, item); });
    ASSERT_NE(node, nodes.end()) << item.path;
    // A folder is checked through a file written directly inside it.
    ResultNode* file = node->node;
    if (item.isDirectory) {
      file = nullptr;
      for (ResultNode* child = node->node->firstChild; child != nullptr;
           child = child->nextSibling) {
        if (!child->isDirectory && child->isListed) file = child;
      }
      ASSERT_NE(file, nullptr) << item.path;
    }
    const std::string saved = SavedPath(file);
    ASSERT_FALSE(saved.empty()) << item.path;
    fs::path written = out.path() / saved;
    if (item.isDirectory) written = written.parent_path();
    for (const fs::path& part : fs::relative(written, out.path())) {
      EXPECT_LE(part.string().size(), 255u) << item.path;
    }
    struct stat status {};
    ASSERT_EQ(::stat(written.c_str(), &status), 0) << written;
    EXPECT_EQ(status.st_mtim.tv_sec, Expected(item.mtime)) << item.path;
    EXPECT_EQ(status.st_atim.tv_sec, Expected(item.atime)) << item.path;
    // Read after the times: reading sets the access time.
    if (!item.isDirectory) {
      writtenPaths.insert(saved);
      EXPECT_EQ(FileSha(written), item.sha256) << item.path;
    }
    ++(item.isDirectory ? checkedFolders : checkedFiles);
  }
  EXPECT_EQ(checkedFolders, 5u);
  EXPECT_EQ(checkedFiles, 8u);
  // The two long names that begin alike are two files.
  EXPECT_EQ(writtenPaths.size(), checkedFiles);
  // And on NTFS $Extend's three index files, which hold no data: written
  // empty, as listed.
  EXPECT_EQ(counts.filesSaved, checkedFiles + (fixture.ntfs ? 3u : 0u));

  // Without the setting, what is written keeps the time of saving.
  const int64_t before = ::time(nullptr);
  SetKeepTimes(0);
  EXPECT_EQ(GetKeepTimes(), 0);
  TempDir plain;
  ASSERT_EQ(SaveMenuFile(Wide(plain.path()).c_str(), root, 1), 1);
  ASSERT_TRUE(WaitForSave().finished);
  size_t recent = 0;
  for (const auto& item : fs::recursive_directory_iterator(plain.path())) {
    // The NTFS system folder $Extend is made, though nothing in it is saved.
    if (item.path().filename().string().starts_with("$")) continue;
    struct stat status {};
    ASSERT_EQ(::stat(item.path().c_str(), &status), 0);
    EXPECT_GE(status.st_mtim.tv_sec, before) << item.path();
    ++recent;
  }
  EXPECT_EQ(recent, checkedFiles + checkedFolders);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RecordedTimesTest,
    ::testing::Values(TimesCase{"ntfs-times", "Ntfs", true},
                      TimesCase{"fat-times", "Fat", false}),
    [](const auto& info) { return info.param.label; });

// The same long name saved twice into one folder: the renaming numbers the
// shortened name and keeps it within what Linux holds.
TEST(LongNameSaveTest, ShortenedNamesAreRenamedWithinTheLimit) {
  ResultNode* root = ScanToEnd(FixtureImage("ntfs-times"), true);
  ASSERT_NE(root, nullptr);
  ResultNode* longFolder = FindNode(root, "Long");
  ASSERT_NE(longFolder, nullptr);
  TempDir out;
  SetAutoRename(1);
  std::set<std::string> names;
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), longFolder, 0), 1);
    ASSERT_TRUE(WaitForSave().finished);
    for (ResultNode* child = longFolder->firstChild; child != nullptr;
         child = child->nextSibling) {
      if (child->isDirectory) continue;
      const std::string saved = SavedPath(child);
      ASSERT_FALSE(saved.empty());
      const std::string name = fs::path(saved).filename().string();
      EXPECT_LE(name.size(), 255u);
      EXPECT_TRUE(name.ends_with(".txt")) << name;
      EXPECT_TRUE(names.insert(saved).second) << saved;
    }
  }
  EXPECT_EQ(names.size(), 6u);
}

// The placeholder folders that a scan makes up for orphans keep the time of
// saving; the files in them get their own times.
TEST(RecordedTimesPlaceholderTest, MadeUpFoldersKeepTheTimeOfSaving) {
  ResultNode* root = ScanToEnd(FixtureImage("ntfs"), true);
  ASSERT_NE(root, nullptr);
  ResultNode* unknown = FindNode(root, "$Unknow Folder");
  ASSERT_NE(unknown, nullptr);
  ResultNode* budget = FindNode(root, "$Unknow Folder/Dir64/budget.xls");
  ASSERT_NE(budget, nullptr);
  const int64_t before = ::time(nullptr);
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), unknown, 0), 1);
  ASSERT_TRUE(WaitForSave().finished);
  struct stat status {};
  ASSERT_EQ(::stat((out.path() / "$Unknow Folder").c_str(), &status), 0);
  EXPECT_GE(status.st_mtim.tv_sec, before);
  ASSERT_EQ(::stat((out.path() / "$Unknow Folder/Dir64").c_str(), &status), 0);
  EXPECT_GE(status.st_mtim.tv_sec, before);
  EXPECT_EQ(SavedPath(budget), "$Unknow Folder/Dir64/budget.xls");
  ASSERT_EQ(
      ::stat((out.path() / "$Unknow Folder/Dir64/budget.xls").c_str(), &status),
      0);
  for (const ManifestItem& item : LoadManifest("ntfs")) {
    if (item.path == "Archive/budget.xls") {
      EXPECT_EQ(status.st_mtim.tv_sec, UtcSeconds(item.mtime));
    }
  }
}

// ---------------------------------------------------------------------------
// What the save reports for each file.

struct Outcome {
  int32_t outcome = kSaveNotTried;
  uint64_t unreadableBytes = 0;
  std::string errorText;
};

Outcome OutcomeOf(ResultNode* file) {
  Outcome result;
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  EXPECT_EQ(
      GetSaveOutcome(file, &result.outcome, &result.unreadableBytes, &text), 1);
  for (const char16_t* p = buffer; *p != 0; ++p) {
    result.errorText += static_cast<char>(*p < 0x80 ? *p : '?');
  }
  return result;
}

// Deleted files whose clusters were taken by files written later come back
// "reused"; the others "complete"; files the save was not asked for stay
// "not tried".
TEST(SaveOutcomeTest, ReusedClustersAreToldFromCompleteFiles) {
  ResultNode* root = ScanToEnd(FixtureImage("fat16"), false);
  ASSERT_NE(root, nullptr);
  TempDir out;
  ASSERT_EQ(SaveMenuFile(Wide(out.path()).c_str(), root, 0), 1);
  ASSERT_TRUE(WaitForSave().finished);
  std::map<uint64_t, ManifestItem> deletedByCluster;
  for (const ManifestItem& item : LoadManifest("fat16")) {
    if (item.deleted && !item.isDirectory && item.size != 0) {
      deletedByCluster[std::stoull(item.record)] = item;
    }
  }
  size_t reused = 0;
  size_t complete = 0;
  for (ResultNode* node : FileNodes(root)) {
    const Outcome got = OutcomeOf(node);
    if (!node->isDeleted) {
      EXPECT_EQ(got.outcome, kSaveNotTried) << NodeName(node);
      continue;
    }
    uint64_t firstCluster = 0;
    GetpFileAttr(node->entry, nullptr, nullptr, nullptr, nullptr,
                 &firstCluster);
    const auto item = deletedByCluster.find(firstCluster);
    if (item == deletedByCluster.end()) continue;
    if (item->second.HasNote("overwritten")) {
      EXPECT_EQ(got.outcome, kSaveReused) << item->second.path;
      ++reused;
    } else {
      EXPECT_EQ(got.outcome, kSaveComplete) << item->second.path;
      ++complete;
    }
  }
  EXPECT_GT(reused, 0u);
  EXPECT_GT(complete, 0u);
}

// An image cut short inside a file: the file keeps the bytes the image
// holds, nothing past its end is written, and the rest is reported as
// unreadable with its byte count.
TEST(SaveOutcomeTest, ImageCutShortKeepsWhatItHoldsAndCountsTheRest) {
  const fs::path whole = FixtureImage("fat16");
  std::vector<uint8_t> bytes = ReadFile(whole);
  const ClusterLayout layout = ReadClusterLayout(whole);
  const ManifestItem photo =
      ManifestItemAt("fat16", "Pictures/Holiday photo.jpg");
  ASSERT_EQ(photo.size, 40000u);
  const uint64_t fileStart =
      FatClusterPosition(layout, std::stoull(photo.record));
  constexpr uint64_t kKept = 10000;
  TempDir work;
  const fs::path image = work.path() / "cut.img";
  bytes.resize(fileStart + kKept);
  WriteFile(image, bytes);

  ResultNode* root = ScanToEnd(image, false);
  ASSERT_NE(root, nullptr);
  ResultNode* file = FindNode(root, "Pictures/Holiday photo.jpg");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(SaveMenuFile(Wide(work.path() / "out").c_str(), file, 1), 1);
  EXPECT_EQ(WaitForSave().filesSaved, 1u);
  const Outcome got = OutcomeOf(file);
  EXPECT_EQ(got.outcome, kSaveUnreadable);
  EXPECT_EQ(got.unreadableBytes, photo.size - kKept);
  const fs::path written = work.path() / "out" / "Holiday photo.jpg";
  ASSERT_TRUE(fs::exists(written));
  EXPECT_EQ(fs::file_size(written), kKept);
  const std::vector<uint8_t> data = ReadFile(written);
  EXPECT_TRUE(std::equal(data.begin(), data.end(),
                         bytes.begin() + static_cast<ptrdiff_t>(fileStart)));
}

// A folder that cannot be made (a file of its name stands in the way)
// takes its files with it: each is reached and reported failed with the
// reason, and the save's list names exactly those files, in order.
TEST_F(SampleSaveTest, FilesBelowAFolderThatCannotBeMadeAreReportedFailed) {
  ResultNode* folder = FindNode(root_, "Documents");
  ASSERT_NE(folder, nullptr);
  TempDir work;
  const fs::path target = work.path() / "out";
  fs::create_directories(target);
  WriteFile(target / "Documents", {'x'});
  ASSERT_EQ(SaveMenuFile(Wide(target).c_str(), folder, 0), 1);
  EXPECT_EQ(WaitForSave().filesSaved, 0u);

  std::vector<ResultNode*> reached;
  ResultNode* file = nullptr;
  for (uint64_t index = 0; GetSavedFile(index, &file) == 1; ++index) {
    reached.push_back(file);
  }
  EXPECT_EQ(file, nullptr);
  size_t deletedBelow = 0;
  for (const ManifestItem& item : LoadManifest("sample")) {
    if (item.deleted && !item.isDirectory &&
        item.path.starts_with("Documents/")) {
      ++deletedBelow;
    }
  }
  ASSERT_GT(deletedBelow, 0u);
  EXPECT_EQ(reached.size(), deletedBelow);
  for (ResultNode* node : reached) {
    const Outcome got = OutcomeOf(node);
    EXPECT_EQ(got.outcome, kSaveFailed) << NodeName(node);
    EXPECT_EQ(got.errorText, "Not a directory");
  }
}

uint64_t UnreadableSectors() {
  uint64_t count = UINT64_MAX;
  EXPECT_EQ(GetScanDamage(kScanDamageUnreadableSectors, &count), 1);
  return count;
}

// The scan counts the sectors it needed but could not read: none on a whole
// image; on an image cut short, no more than the part that is missing, and
// a full scan (which reads the free clusters too) at least as many as a
// quick one. A clear forgets them.
TEST(ScanDamageTest, CountsTheSectorsAnImageCutShortHides) {
  struct Case {
    const char* fixture;
    bool ntfs;
  };
  for (const Case& c : {Case{"ntfs", true}, Case{"fat16", false}}) {
    SCOPED_TRACE(c.fixture);
    const fs::path whole = FixtureImage(c.fixture);
    ASSERT_NE(ScanToEnd(whole, c.ntfs, true), nullptr);
    EXPECT_EQ(UnreadableSectors(), 0u);

    TempDir work;
    const fs::path image = work.path() / "cut.img";
    std::vector<uint8_t> bytes = ReadFile(whole);
    const uint64_t missingSectors = (bytes.size() - bytes.size() / 2) / 512;
    bytes.resize(bytes.size() / 2);
    WriteFile(image, bytes);
    ScanToEnd(image, c.ntfs, false);
    const uint64_t quick = UnreadableSectors();
    ScanToEnd(image, c.ntfs, true);
    const uint64_t full = UnreadableSectors();
    EXPECT_GT(full, 0u);
    EXPECT_GE(full, quick);
    EXPECT_LE(full, missingSectors);
    ASSERT_EQ(ClearRecovery(), 1);
    EXPECT_EQ(UnreadableSectors(), 0u);
  }
  uint64_t count = 7;
  EXPECT_EQ(GetScanDamage(0, &count), 0);
  EXPECT_EQ(count, 0u);
}

// A source that goes away while it is scanned (an image cut short under
// the scan, as a device that is pulled) ends the scan with the reason and
// keeps what it found before; a save then fails its files with the same
// reason instead of writing zeros for them.
TEST(SourceGoneTest, ScanEndsWithTheReasonAndKeepsWhatItFound) {
  const fs::path whole = FixtureImage("fat16");
  std::vector<uint8_t> bytes = ReadFile(whole);
  const uint64_t dataStart = ReadClusterLayout(whole).fatDataStart;
  TempDir work;
  const fs::path image = work.path() / "going.img";
  WriteFile(image, bytes);

  SetNtfs(0);
  const std::u16string path = Wide(image);
  ASSERT_EQ(ProcFat(u"ROOT", path.c_str(), 0), 1);
  ASSERT_EQ(FatPause(), 1);
  // The worker pauses at its first polling point, right after it opened
  // the image: phase 1 says it is under way, and it is given a moment to
  // get there.
  uint8_t finished = 0;
  int32_t phase = 0;
  for (int polls = 0; phase == 0 && !finished && polls < 5000; ++polls) {
    std::this_thread::sleep_for(1ms);
    GetProgress(nullptr, nullptr, nullptr, nullptr, nullptr, &phase, &finished);
  }
  std::this_thread::sleep_for(100ms);
  GetProgress(nullptr, nullptr, nullptr, nullptr, nullptr, &phase, &finished);
  if (finished) {
    GTEST_SKIP() << "the scan ended before it could be paused";
  }
  // Only the boot sector, the tables and the root folder stay.
  fs::resize_file(image, dataStart);
  ASSERT_EQ(FatContinue(), 1);
  const auto deadline = std::chrono::steady_clock::now() + 2min;
  do {
    std::this_thread::sleep_for(2ms);
    GetProgress(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                &finished);
  } while (!finished && std::chrono::steady_clock::now() < deadline);
  ASSERT_TRUE(finished);
  EXPECT_EQ(LastEngineError().code, 3003);

  ResultNode* root = nullptr;
  ASSERT_EQ(GetTreeFirst(&root), 1);
  ResultNode* file = FindNode(root, "README.TXT");
  ASSERT_NE(file, nullptr);
  EXPECT_NE(FindNode(root, "Deleted in root.txt"), nullptr);

  ASSERT_EQ(SaveMenuFile(Wide(work.path() / "out").c_str(), file, 1), 1);
  EXPECT_EQ(WaitForSave().filesSaved, 0u);
  const Outcome got = OutcomeOf(file);
  EXPECT_EQ(got.outcome, kSaveFailed);
  EXPECT_NE(got.errorText.find("stopped answering"), std::string::npos)
      << got.errorText;
  EXPECT_FALSE(fs::exists(work.path() / "out" / "README.TXT"));
}

// A file that cannot be written is reported failed, with the reason.
TEST_F(SampleSaveTest, AFailedFileIsReportedWithItsReason) {
  ResultNode* file = FindNode(root_, "Documents/shopping list.txt");
  ASSERT_NE(file, nullptr);
  const fs::path blocked = out_.path() / "blocked";
  WriteFile(blocked, {1});  // a file where the target folder should be
  ASSERT_EQ(SaveMenuFile(Wide(blocked / "inside").c_str(), file, 1), 1);
  EXPECT_EQ(WaitForSave().filesSaved, 0u);
  const Outcome got = OutcomeOf(file);
  EXPECT_EQ(got.outcome, kSaveFailed);
  EXPECT_FALSE(got.errorText.empty());
}

}  // namespace
}  // namespace undel::testing
