// The engine through its exported functions only, as its callers use it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "interfaces/undelcore.h"
#include "tests/byte_builder.h"
#include "tests/fixtures.h"

namespace {

using namespace std::chrono_literals;
using undel::testing::FixtureImage;
using undel::testing::TempDir;

std::u16string U16(const std::string& text) {
  return std::u16string(text.begin(), text.end());  // ASCII paths only
}

struct Progress {
  uint64_t position = 0, end = 0, files = 0, folders = 0;
  std::u16string name;
  int32_t phase = -1;
  uint8_t finished = 0;
};

Progress ReadProgress() {
  Progress p;
  char16_t buffer[kUndelTextBuffer] = u"untouched";
  char16_t* text = buffer;
  EXPECT_EQ(GetProgress(&p.position, &p.end, &p.files, &p.folders, &text,
                        &p.phase, &p.finished),
            1);
  p.name = buffer;
  return p;
}

// Polls the progress like the console does until the scan reports its end;
// gives up after 30 s so that a hung worker fails the test.
bool WaitForScanEnd() {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!ReadProgress().finished) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

struct EngineError {
  int32_t code = -1;
  std::string text;
};

EngineError LastError() {
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  EngineError error;
  EXPECT_EQ(GetLastEngineError(&error.code, &text), 1);
  for (const char16_t* c = buffer; *c; ++c) error.text += char(*c);
  return error;
}

// A named pipe standing in for a volume: the scan worker's open blocks
// until the test opens the other end, which holds a real worker at a known
// point for exactly as long as a test needs. (Reading a pipe then fails:
// volumes are read at absolute positions.)
class PipeVolume {
 public:
  PipeVolume() : path_(dir_.path() / "volume") {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  }
  ~PipeVolume() { Release(); }  // never leave a worker blocked on the pipe

  std::u16string path() const { return U16(path_.string()); }

  // Lets the worker's open return.
  void Release() {
    if (released_) return;
    released_ = true;
    const int fd = ::open(path_.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }

 private:
  TempDir dir_;
  std::filesystem::path path_;
  bool released_ = false;
};

TEST(EngineApi, ProgressRightAfterStartUp) {
  SetNtfs(1);
  Progress p = ReadProgress();
  EXPECT_EQ(p.finished, 1);
  EXPECT_EQ(p.phase, 0);
  EXPECT_EQ(p.files + p.folders + p.position + p.end, 0u);
  EXPECT_EQ(p.name, u"");
  SetNtfs(0);
  EXPECT_EQ(ReadProgress().finished, 1);

  uint64_t savePos = 9, saveEnd = 9, saved = 9, created = 9;
  uint8_t saveFinished = 0;
  EXPECT_EQ(GetProgressSave(&savePos, &saveEnd, &saved, &created, nullptr,
                            &saveFinished),
            1);
  EXPECT_EQ(saveFinished, 1);
  EXPECT_EQ(savePos + saveEnd + saved + created, 0u);
  EXPECT_EQ(LastError().code, 0);
}

TEST(EngineApi, StopAndPauseBeforeAnyScanChangeNothing) {
  EXPECT_EQ(NtfsStop(), 1);
  EXPECT_EQ(FatStop(), 1);
  EXPECT_EQ(NtfsPause(), 1);
  EXPECT_EQ(NtfsContinue(), 1);
  EXPECT_EQ(FatPause(), 1);
  EXPECT_EQ(FatContinue(), 1);
  EXPECT_EQ(NtfsSaveStop(), 1);
  EXPECT_EQ(NtfsSaveStop1(), 1);
  EXPECT_EQ(FatSavePause1(), 1);
  EXPECT_EQ(FatSaveContinue1(), 1);
  SetNtfs(1);
  EXPECT_EQ(ReadProgress().finished, 1);
  ResultNode* root = reinterpret_cast<ResultNode*>(1);
  EXPECT_EQ(GetTreeFirst(&root), 0);
  EXPECT_EQ(root, nullptr);
}

TEST(EngineApi, NtfsScanOfFatImageEndsWithNotNtfs) {
  SetNtfs(1);
  const std::u16string image = U16(FixtureImage("fat16").string());
  ASSERT_EQ(ProcNtfs(u"fat16", image.c_str(), 0, 0), 1);
  ASSERT_TRUE(WaitForScanEnd());
  EXPECT_EQ(LastError().code, 1023);
  EXPECT_EQ(LastError().text, "Is not NTFS partition!");
  ResultNode* root = nullptr;
  EXPECT_EQ(GetTreeFirst(&root), 0);
}

TEST(EngineApi, MissingVolumeEndsWithErrno) {
  for (uint8_t ntfs : {1, 0}) {
    SetNtfs(ntfs);
    const char16_t* path = u"/nonexistent/undelex/volume";
    ASSERT_EQ(ntfs ? ProcNtfs(u"x", path, 0, 0) : ProcFat(u"x", path, 0), 1);
    ASSERT_TRUE(WaitForScanEnd());
    EXPECT_EQ(LastError().code, ENOENT);
    EXPECT_EQ(LastError().text, "No such file or directory");
  }
}

TEST(EngineApi, TruncatedVolumeEndsWithNoData) {
  TempDir dir;
  const auto path = dir.path() / "short.img";
  undel::testing::WriteFile(path, std::vector<uint8_t>(100, 0));
  SetNtfs(1);
  ASSERT_EQ(ProcNtfs(u"x", U16(path.string()).c_str(), 0, 0), 1);
  ASSERT_TRUE(WaitForScanEnd());
  EXPECT_EQ(LastError().code, ENODATA);
}

TEST(EngineApi, SecondScanRefusedWhileWorkerRunsAndAcceptedAfter) {
  SetNtfs(1);
  PipeVolume pipe;
  ASSERT_EQ(ProcNtfs(u"pipe", pipe.path().c_str(), 0, 0), 1);
  EXPECT_EQ(ReadProgress().finished, 0);

  // Refused, and the running worker is asked to stop.
  EXPECT_EQ(ProcNtfs(u"again", pipe.path().c_str(), 0, 0), 0);
  EXPECT_EQ(ReadProgress().finished, 0);
  pipe.Release();
  ASSERT_TRUE(WaitForScanEnd());
  ResultNode* root = nullptr;
  EXPECT_EQ(GetTreeFirst(&root), 0);
  EXPECT_EQ(LastError().code, 0);  // a stop is not a failure

  const std::u16string image = U16(FixtureImage("sample").string());
  ASSERT_EQ(ProcNtfs(u"again", image.c_str(), 0, 0), 1);
  ASSERT_TRUE(WaitForScanEnd());
  EXPECT_EQ(LastError().code, 0);
  EXPECT_EQ(GetTreeFirst(&root), 1);
}

TEST(EngineApi, PausedWorkerHoldsUntilStoppedAndLeavesEmptyTree) {
  SetNtfs(1);
  PipeVolume pipe;
  ASSERT_EQ(ProcNtfs(u"pipe", pipe.path().c_str(), 0, 0), 1);
  EXPECT_EQ(NtfsPause(), 1);
  EXPECT_EQ(NtfsPause(), 1);
  // The worker's open now returns and it halts at its next polling point.
  pipe.Release();
  std::this_thread::sleep_for(50ms);
  Progress p = ReadProgress();  // the progress export answers during a pause
  EXPECT_EQ(p.finished, 0);
  EXPECT_EQ(p.phase, 1);

  EXPECT_EQ(NtfsStop(), 0);  // not finished yet: it ends by itself
  ASSERT_TRUE(WaitForScanEnd());
  ResultNode* root = nullptr;
  EXPECT_EQ(GetTreeFirst(&root), 0);
  EXPECT_EQ(NtfsStop(), 1);
}

TEST(EngineApi, PauseTwiceThenContinueOnceRunsAgain) {
  SetNtfs(1);
  PipeVolume pipe;
  ASSERT_EQ(ProcNtfs(u"pipe", pipe.path().c_str(), 0, 0), 1);
  NtfsPause();
  NtfsPause();
  pipe.Release();
  EXPECT_EQ(NtfsContinue(), 1);
  ASSERT_TRUE(WaitForScanEnd());
  // It went on to read the boot sector, which a pipe cannot give.
  EXPECT_EQ(LastError().code, ESPIPE);
  EXPECT_EQ(LastError().text, "Illegal seek");
}

TEST(EngineApi, FatScanRunsTheFrameOnAFatImage) {
  SetNtfs(0);
  const std::u16string image = U16(FixtureImage("fat12").string());
  ASSERT_EQ(ProcFat(u"fat12", image.c_str(), 0), 1);
  ASSERT_TRUE(WaitForScanEnd());
  EXPECT_EQ(LastError().code, 0);
}

TEST(EngineApi, ClearRecoveryAnswersDone) {
  EXPECT_EQ(ClearRecovery(), 1);
  SetNtfs(0);
  ResultNode* root = nullptr;
  EXPECT_EQ(GetTreeFirst(&root), 0);
}

TEST(EngineApi, DictionaryNameOfCallerEntryFallsBack) {
  SetNtfs(1);
  NtfsEntry entry{};
  char16_t buffer[kUndelTextBuffer] = u"untouched";
  char16_t* text = buffer;
  EXPECT_EQ(GetDictionaryName(&entry, &text), 1);
  EXPECT_EQ(std::u16string(buffer), u"$Unknow Folder");
  entry.shortName = OwnedText{u"SHORT~1.TXT", 11};
  GetDictionaryName(&entry, &text);
  EXPECT_EQ(std::u16string(buffer), u"SHORT~1.TXT");
}

TEST(EngineApi, FileAttributesOfCallerEntries) {
  SetNtfs(1);
  Extent extent{1234, 5};
  ExtentItem item{1, nullptr, nullptr, &extent};
  NtfsEntry ntfs{};
  ntfs.extents.extentCount = 1;
  ntfs.extents.firstExtent = &item;
  ntfs.extents.lastExtent = &item;
  ntfs.extents.freeClusters = 4;
  ntfs.extents.totalClusters = 5;
  void* metadata = nullptr;
  ExtentList* list = nullptr;
  uint64_t freeClusters = 0, total = 0, first = 0;
  GetpFileAttr(&ntfs, &metadata, &list, &freeClusters, &total, &first);
  EXPECT_EQ(metadata, static_cast<void*>(ntfs.fileNameInfo));
  EXPECT_EQ(list, &ntfs.extents);
  EXPECT_EQ(freeClusters, 4u);
  EXPECT_EQ(total, 5u);
  EXPECT_EQ(first, 1234u);
  // An NTFS entry without clusters reports no first cluster.
  ntfs.extents.totalClusters = 0;
  GetpFileAttr(&ntfs, nullptr, nullptr, nullptr, nullptr, &first);
  EXPECT_EQ(first, 0u);

  SetNtfs(0);
  FatEntry fat{};
  fat.extents = ntfs.extents;
  fat.extents.totalClusters = 0;
  GetpFileAttr(&fat, &metadata, &list, nullptr, nullptr, &first);
  EXPECT_EQ(metadata, static_cast<void*>(fat.dirEntry));
  EXPECT_EQ(first, 1234u);
}

}  // namespace
