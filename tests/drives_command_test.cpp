// The command line's drive pieces, linked directly: the size texts, the
// drive table and its JSON lines, and the target check against a volume
// the engine has scanned.
#include "cli/drives_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/target_check.h"
#include "display/format_size.h"
#include "interfaces/undelcore.h"
#include "tests/fixtures.h"
#include "tests/scan_results.h"
#include "tests/wide_text.h"

namespace {

namespace fs = std::filesystem;
using undel::testing::FixtureImage;
using undel::testing::TempDir;
using undel::testing::Wide;

// The target check on a scanned copy of an image: refused on it, accepted
// beside it.
TEST(ScannedImageTest, TheCommandLineRefusesATargetOnTheScannedVolume) {
  TempDir folder;
  const fs::path image = folder.path() / "scanned.img";
  fs::copy_file(FixtureImage("ntfs"), image);
  fs::create_directory(folder.path() / "out");
  // Before any scan the image is an ordinary file and may be a target; the refusal below needs the
  // scan to have ended first.
  EXPECT_TRUE(undel::cli::CheckTarget(image.string()).usable);
  ASSERT_TRUE(undel::testing::ScanNtfs(image).ended);
  // Once the scan of this image has ended, the same path is refused.
  const undel::cli::CheckedTarget refused =
      undel::cli::CheckTarget(image.string());
  EXPECT_FALSE(refused.usable);
  EXPECT_NE(refused.problem.find("lies on the scanned volume"),
            std::string::npos);
  const undel::cli::CheckedTarget usable =
      undel::cli::CheckTarget((folder.path() / "out").string());
  EXPECT_TRUE(usable.usable) << usable.problem;
  EXPECT_EQ(usable.folder, Wide((folder.path() / "out").string()));
  // A lone 0xFF byte is never valid UTF-8, and such a path is refused.
  EXPECT_FALSE(undel::cli::CheckTarget("bad\xff").usable);
  // Drops the recorded scan; in the root tests the scanned-volume check answers 0 after this call,
  // so later tests do not see this image as scanned.
  ClearRecovery();
}

TEST(FormatSize, WritesSizesAsTheDriveAndFileListsShowThem) {
  // Units step by 1024: 1000 bytes is 1000 / 1024 = 0.977, shown as 0.98 KB. Without the kilobyte
  // minimum, counts below 1024 stay in bytes, singular only for 1, and are not grouped.
  struct Case {
    uint64_t bytes;
    bool kilobyteMinimum;
    const char* separator;
    const char* text;
  } const cases[] = {
      {1000, true, "", "0.98 KB"},
      {uint64_t{1} << 40, true, "", "1.00 TB"},
      {0, true, "", "0.00 KB"},
      {0, false, "", "0 bytes"},
      {1, false, "", "1 byte"},
      {2, false, "", "2 bytes"},
      {1023, false, ",", "1023 bytes"},
      {1024, false, "", "1.00 KB"},
      {1536, true, "", "1.50 KB"},
      {uint64_t{5} << 30, true, "", "5.00 GB"},
      // Just below a unit the quotient stays in the smaller one.
      {(uint64_t{1} << 20) - 1, true, ",", "1,024.00 KB"},
      // Terabytes are the largest unit.
      {uint64_t{3} << 50, true, ",", "3,072.00 TB"},
      {uint64_t{3} << 50, true, "", "3072.00 TB"},
      {UINT64_MAX, true, " ", "16 777 216.00 TB"},
  };
  // (2^20 − 1) / 1024 = 1023.999 rounds up to 1,024.00 KB rather than moving to MB, and UINT64_MAX
  // / 2^40 rounds up to 16 777 216.00 TB.
  for (const Case& c : cases) {
    EXPECT_EQ(undel::display::FormatSize(c.bytes, c.kilobyteMinimum, c.separator),
              c.text)
        << c.bytes;
  }
}

TEST(DrivesCommand, PrintsATableWithRightAlignedColumns) {
  const std::vector<undel::cli::DriveRow> drives = {
      {"/media/usb stick/", "/dev/sdb1", "FAT32", uint64_t{16} << 30,
       uint64_t{3} << 30, uint64_t{3} << 30},
      {"/dev/loop0", "/dev/loop0", "NTFS", 1000, 0, 0},
      {"/dev/bad\nname", "/dev/x", "FAT", 2048, 1024, 1024},
  };
  // The Disk column is the longest name plus two spaces, 17 + 2 = 19, and every size ends at
  // column 27. The newline becomes U+FFFD, three bytes counted as one character: 13 characters and
  // 7 spaces reach column 20, as the 10 characters and 10 spaces of /dev/loop0 do.
  EXPECT_EQ(undel::cli::FormatDriveTable(drives, ","),
            "Disk               Capacity  Free Space  Format\n"
            "/media/usb stick/  16.00 GB     3.00 GB   FAT32\n"
            "/dev/loop0          0.98 KB     0.00 KB    NTFS\n"
            "/dev/bad\xEF\xBF\xBDname       2.00 KB     1.00 KB     FAT\n");
  // With no drives the Disk column is only its header plus two spaces.
  EXPECT_EQ(undel::cli::FormatDriveTable({}, ","),
            "Disk  Capacity  Free Space  Format\n");
}

TEST(DrivesCommand, WritesOneJsonObjectPerDrive) {
  const undel::cli::DriveRow drive{
      "/mnt/a \"b\"/", "/dev/sdc1", "NTFS", 10, 5, 6};
  // The quotes in the disk name are escaped. The values 5 and 6 show that the fifth field is
  // written as freeToCaller and the sixth as freeBytes.
  EXPECT_EQ(undel::cli::FormatDriveJson(drive),
            "{\"type\":\"drive\",\"disk\":\"/mnt/a \\\"b\\\"/\","
            "\"volume\":\"/dev/sdc1\",\"fileSystem\":\"NTFS\","
            "\"totalBytes\":10,\"freeToCaller\":5,\"freeBytes\":6}");
}

}  // namespace
