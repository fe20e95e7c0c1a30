// The node test of the filter settings on hand-built entries: the size and
// the times it reads out of each kind of entry, against the limits. The
// filter exports are exercised through the shared library in
// filter_api_test.cpp; the masks in name_mask_test.cpp and wildcard_test.cpp.
#include "engine/filters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/fat/dos_date_time.h"
#include "tests/byte_builder.h"
#include "tests/scoped_time_zone.h"

namespace undel {
namespace {

using testing::PutU16;
using testing::PutU32;
using testing::PutU64;

constexpr uint64_t kCreated = 132676570400000000;   // 2021-06-08 20:17:20
constexpr uint64_t kModified = 132677000000000000;  // 2021-06-09 08:13:20

NtfsEntry NtfsFile(uint64_t realSize) {
  std::vector<uint8_t> info(64, 0);
  PutU64(info, 8, kCreated);    // creation time
  PutU64(info, 16, kModified);  // modification time
  PutU64(info, 40, 8192);       // allocated size: not what is compared
  PutU64(info, 48, realSize);   // real size
  NtfsEntry entry{};
  std::memcpy(entry.fileNameInfo, info.data(), info.size());
  return entry;
}

constexpr uint16_t kFatCreateDate = (2021 - 1980) << 9 | 6 << 5 | 8;
constexpr uint16_t kFatCreateTime = 20 << 11 | 17 << 5 | 20 / 2;
constexpr uint16_t kFatWriteDate = (2021 - 1980) << 9 | 6 << 5 | 9;
constexpr uint16_t kFatWriteTime = 8 << 11 | 13 << 5 | 20 / 2;

FatEntry FatFile(uint32_t size) {
  std::vector<uint8_t> raw(32, 0);
  PutU16(raw, 0x0E, kFatCreateTime);
  PutU16(raw, 0x10, kFatCreateDate);
  PutU16(raw, 0x16, kFatWriteTime);
  PutU16(raw, 0x18, kFatWriteDate);
  PutU32(raw, 0x1C, size);
  FatEntry entry{};
  entry.isGenuine = 1;
  std::memcpy(entry.dirEntry, raw.data(), raw.size());
  return entry;
}

// Runs the tests in UTC, so that NTFS times compare with the limits as they
// are. Both files are 5000 bytes, created at kCreated and modified at
// kModified.
class FilterSettingsTest : public ::testing::Test {
 protected:
  // Whether both files pass `settings` as `passes` says.
  void ExpectBothKinds(const FilterSettings& settings, bool passes,
                       const char* label) {
    ResultNode ntfsNode{};
    ntfsNode.isListed = 1;
    ntfsNode.entry = &ntfs_;
    ResultNode fatNode = ntfsNode;
    fatNode.entry = &fat_;
    EXPECT_EQ(settings.Passes(&ntfsNode, kNtfsEntryKind), passes) << label;
    EXPECT_EQ(settings.Passes(&fatNode, kFatEntryKind), passes) << label;
  }

 private:
  testing::ScopedTimeZone utc_{"UTC0"};
  NtfsEntry ntfs_ = NtfsFile(5000);
  FatEntry fat_ = FatFile(5000);
};

TEST_F(FilterSettingsTest, SizeLimitsReadTheRealSizeOfEachKind) {
  // The minimum is exclusive (0 hides the empty files), the maximum
  // inclusive.
  struct Case {
    const char* label;
    int64_t minSize;
    int64_t maxSize;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"open", kOpenSizeLimit, kOpenSizeLimit, true},
      {"below the minimum", 5000, kOpenSizeLimit, false},
      {"just above the minimum", 4999, kOpenSizeLimit, true},
      {"at the maximum", kOpenSizeLimit, 5000, true},
      {"above the maximum", kOpenSizeLimit, 4999, false},
  };
  for (const Case& c : cases) {
    FilterSettings settings;
    ASSERT_TRUE(settings.SetMinSize(c.minSize));
    ASSERT_TRUE(settings.SetMaxSize(c.maxSize));
    ExpectBothKinds(settings, c.passes, c.label);
  }
}

TEST_F(FilterSettingsTest, DateWindowsReadCreationAndModificationTimes) {
  const uint64_t fatCreated =
      fat::FileTimeOfFatDateTime(kFatCreateDate, kFatCreateTime);
  const uint64_t fatModified =
      fat::FileTimeOfFatDateTime(kFatWriteDate, kFatWriteTime);
  ASSERT_EQ(fatCreated, kCreated);
  ASSERT_EQ(fatModified, kModified);
  struct Case {
    const char* label;
    uint64_t createdFrom, createdTo, modifiedFrom, modifiedTo;
    bool passes;
  };
  constexpr uint64_t kOpen = kOpenTimeLimit;
  const std::vector<Case> cases = {
      {"open", kOpen, kOpen, kOpen, kOpen, true},
      {"created at the window's ends", kCreated, kCreated, kOpen, kOpen, true},
      {"created after the window", kOpen, kCreated - 1, kOpen, kOpen, false},
      {"created before the window", kCreated + 1, kOpen, kOpen, kOpen, false},
      {"modified at the window's ends", kOpen, kOpen, kModified, kModified,
       true},
      {"modified after the window", kOpen, kOpen, kOpen, kModified - 1, false},
      // The creation time must not pass for the modification time.
      {"modified window around the creation time only", kOpen, kOpen, kCreated,
       kCreated, false},
  };
  for (const Case& c : cases) {
    FilterSettings settings;
    settings.SetCreatedFrom(c.createdFrom);
    settings.SetCreatedTo(c.createdTo);
    settings.SetModifiedFrom(c.modifiedFrom);
    settings.SetModifiedTo(c.modifiedTo);
    ExpectBothKinds(settings, c.passes, c.label);
  }
}

}  // namespace
}  // namespace undel
