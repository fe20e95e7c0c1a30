// The worker frame shared by both scanners, driven by a scanner whose pass
// runs until it is stopped.
#include "engine/scanner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace undel {
namespace {

using namespace std::chrono_literals;

// Waits for `done`, giving up after 30 s so that a broken worker fails the
// test instead of hanging it.
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A scanner whose pass adds one node per unit of work until it is stopped,
// or runs `fixedUnits` units and ends.
class EndlessScanner final : public Scanner {
 public:
  EndlessScanner(unsigned counterBits, ErrorRecord& errors)
      : Scanner(kFatEntryKind, counterBits, errors) {}
  ~EndlessScanner() override { EndWorkers(); }

  bool Start() {
    if (!PrepareScanStart()) return false;
    Clear();
    StoreScanRequest(ScanRequest{u"ROOT", u"", 0, 0});
    return LaunchScanWorker();
  }
  uint64_t FilesFound() const { return ReadScanProgress().filesFound; }
  bool Finished() const { return ReadScanProgress().finished; }

  int fixedUnits = -1;
  uint64_t reportPosition = 0;
  uint64_t reportEnd = 0;

 protected:
  bool RunScan() override {
    SetProgressRange(reportPosition, reportEnd);
    for (int unit = 0; fixedUnits < 0 || unit < fixedUnits; ++unit) {
      if (ScanPollPoint()) break;
      ResultNode* node = results().NewNode();
      node->isListed = 1;
      CountFound(false, u"unit");
      std::this_thread::sleep_for(100us);
    }
    return true;
  }
};

class ScannerFrameTest : public ::testing::Test {
 protected:
  ErrorRecord errors_;
  EndlessScanner scanner_{64, errors_};
};

TEST_F(ScannerFrameTest, IdleAfterStartUp) {
  const ScanProgress progress = scanner_.ReadScanProgress();
  EXPECT_TRUE(progress.finished);
  EXPECT_EQ(progress.phase, 0);
  EXPECT_EQ(progress.filesFound, 0u);
  EXPECT_EQ(progress.foldersFound, 0u);
  EXPECT_TRUE(progress.lastFoundName.empty());
  EXPECT_TRUE(scanner_.ReadSaveProgress().finished);
  EXPECT_EQ(scanner_.autoRename(), 1);
  EXPECT_FALSE(scanner_.scanSucceeded());
}

TEST_F(ScannerFrameTest, StopBeforeAnyScanAnswersDone) {
  EXPECT_TRUE(scanner_.StopScan());
  EXPECT_TRUE(scanner_.StopSave());
  EXPECT_TRUE(scanner_.PauseScan());
  EXPECT_TRUE(scanner_.ContinueScan());
  EXPECT_TRUE(scanner_.ReadScanProgress().finished);
}

TEST_F(ScannerFrameTest, PauseHaltsWorkAndContinueResumesIt) {
  ASSERT_TRUE(scanner_.Start());
  ASSERT_TRUE(WaitFor([&] { return scanner_.FilesFound() > 10; }));
  EXPECT_EQ(scanner_.ReadScanProgress().phase, 1);

  // Twice: a second pause of a paused worker changes nothing.
  EXPECT_TRUE(scanner_.PauseScan());
  EXPECT_TRUE(scanner_.PauseScan());
  const uint64_t atPause = scanner_.FilesFound();
  std::this_thread::sleep_for(50ms);
  // The unit under way when the pause came may still be counted.
  EXPECT_LE(scanner_.FilesFound(), atPause + 1);
  EXPECT_FALSE(scanner_.Finished());

  EXPECT_TRUE(scanner_.ContinueScan());
  EXPECT_TRUE(WaitFor([&] { return scanner_.FilesFound() > atPause + 10; }));

  EXPECT_FALSE(scanner_.StopScan());  // running: it ends by itself
  EXPECT_TRUE(WaitFor([&] { return scanner_.Finished(); }));
  EXPECT_TRUE(scanner_.StopScan());
}

TEST_F(ScannerFrameTest, StopWhilePausedEndsWorkerWithEmptyTree) {
  ASSERT_TRUE(scanner_.Start());
  ASSERT_TRUE(WaitFor([&] { return scanner_.FilesFound() > 5; }));
  scanner_.PauseScan();
  EXPECT_FALSE(scanner_.StopScan());
  ASSERT_TRUE(WaitFor([&] { return scanner_.Finished(); }));
  EXPECT_EQ(scanner_.results().tree().nodeCount, 0u);
  EXPECT_EQ(scanner_.ReadScanProgress().filesFound, 0u);
}

TEST_F(ScannerFrameTest, SecondStartRefusedWhileRunningThenAccepted) {
  ASSERT_TRUE(scanner_.Start());
  ASSERT_TRUE(WaitFor([&] { return scanner_.FilesFound() > 5; }));
  // The refused start asks the running worker to stop.
  EXPECT_FALSE(scanner_.Start());
  ASSERT_TRUE(WaitFor([&] { return scanner_.Finished(); }));
  EXPECT_EQ(scanner_.results().tree().nodeCount, 0u);

  scanner_.fixedUnits = 3;
  ASSERT_TRUE(scanner_.Start());
  ASSERT_TRUE(WaitFor([&] { return scanner_.Finished(); }));
  EXPECT_EQ(scanner_.results().tree().nodeCount, 3u);
  EXPECT_EQ(scanner_.FilesFound(), 3u);
  EXPECT_EQ(scanner_.ReadScanProgress().lastFoundName, u"unit");
  EXPECT_TRUE(scanner_.scanSucceeded());
}

TEST_F(ScannerFrameTest, PositionPastEndIsHandedOutAsEnd) {
  scanner_.fixedUnits = 0;
  scanner_.reportPosition = 12;
  scanner_.reportEnd = 10;
  ASSERT_TRUE(scanner_.Start());
  ASSERT_TRUE(WaitFor([&] { return scanner_.Finished(); }));
  EXPECT_EQ(scanner_.ReadScanProgress().position, 10u);
  EXPECT_EQ(scanner_.ReadScanProgress().end, 10u);
}

TEST(ScannerCounters, NarrowCountersKeepLow32Bits) {
  ErrorRecord errors;
  EndlessScanner scanner(32, errors);
  scanner.fixedUnits = 0;
  scanner.reportPosition = 0x1'0000'0005;
  scanner.reportEnd = 0x2'FFFF'FFFF;
  ASSERT_TRUE(scanner.Start());
  ASSERT_TRUE(WaitFor([&] { return scanner.Finished(); }));
  EXPECT_EQ(scanner.ReadScanProgress().position, 5u);
  EXPECT_EQ(scanner.ReadScanProgress().end, 0xFFFF'FFFFu);
}

}  // namespace
}  // namespace undel
