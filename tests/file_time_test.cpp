// Time conversions: FILETIME counts to the local zone's wall clock, and FAT
// date and time words to FILETIME counts.
#include "engine/file_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/fat/dos_date_time.h"
#include "tests/scoped_time_zone.h"

namespace undel {
namespace {

using testing::ScopedTimeZone;

constexpr uint64_t kHour = 36'000'000'000;  // in 100 ns units

TEST(LocalFileTime, AddsTheZoneOffsetOfThatMoment) {
  constexpr uint64_t kWinterNoonUtc = 132867216000000000;  // 2022-01-15 12:00
  constexpr uint64_t kSummerNoonUtc = 133023600000000000;  // 2022-07-15 12:00
  {
    ScopedTimeZone zone("UTC0");
    EXPECT_EQ(LocalFileTimeOf(kWinterNoonUtc), kWinterNoonUtc);
  }
  {
    ScopedTimeZone zone("EST5");
    EXPECT_EQ(LocalFileTimeOf(kWinterNoonUtc), kWinterNoonUtc - 5 * kHour);
    // The fraction of a second is kept.
    EXPECT_EQ(LocalFileTimeOf(kWinterNoonUtc + 1234567),
              kWinterNoonUtc - 5 * kHour + 1234567);
    EXPECT_EQ(LocalFileTimeOf(kHour), 0u);  // before 1601 stays at 1601
  }
  {
    // Central Europe: one hour ahead in winter, two in summer.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(LocalFileTimeOf(kWinterNoonUtc), kWinterNoonUtc + kHour);
    EXPECT_EQ(LocalFileTimeOf(kSummerNoonUtc), kSummerNoonUtc + 2 * kHour);
  }
  {
    ScopedTimeZone zone("JST-9");
    EXPECT_EQ(LocalFileTimeOf(~uint64_t{0}), ~uint64_t{0});
  }
}

constexpr uint16_t FatDate(unsigned year, unsigned month, unsigned day) {
  return uint16_t((year - 1980) << 9 | month << 5 | day);
}
constexpr uint16_t FatTime(unsigned hours, unsigned minutes, unsigned seconds) {
  return uint16_t(hours << 11 | minutes << 5 | seconds / 2);
}

TEST(FatFileTime, CountsLocalTimeFrom1601AndGivesZeroWhenInvalid) {
  struct Case {
    uint16_t date, time;
    uint64_t fileTime;
  };
  const std::vector<Case> cases = {
      {FatDate(1980, 1, 1), FatTime(0, 0, 0), 119600064000000000},
      {FatDate(2021, 6, 8), FatTime(20, 17, 20), 132676570400000000},
      {FatDate(2020, 2, 29), FatTime(23, 59, 58), 132274943980000000},
      {FatDate(2107, 12, 31), FatTime(23, 58, 58), 159992927380000000},
      {0, 0, 0},                                     // never set
      {FatDate(2021, 2, 29), FatTime(12, 0, 0), 0},  // no such day
      {FatDate(2021, 13, 1), FatTime(12, 0, 0), 0},
      {FatDate(2021, 6, 8), FatTime(24, 0, 0), 0},
  };
  ScopedTimeZone zone("EST5");  // FAT times are local already
  for (const Case& c : cases) {
    EXPECT_EQ(fat::FileTimeOfFatDateTime(c.date, c.time), c.fileTime)
        << c.date << " " << c.time;
  }
}

TEST(FatDateTime, DecodesTheFieldsOfValidWordsOnly) {
  const std::optional<fat::FatDateTimeFields> evening =
      fat::DecodeFatDateTime(FatDate(2021, 6, 8), FatTime(20, 17, 20));
  ASSERT_TRUE(evening);
  EXPECT_EQ(evening->year, 2021u);
  EXPECT_EQ(evening->month, 6u);
  EXPECT_EQ(evening->day, 8u);
  EXPECT_EQ(evening->hours, 20u);
  EXPECT_EQ(evening->minutes, 17u);
  EXPECT_EQ(evening->seconds, 20u);
  // The two-second field may read 30: a leap second's 60.
  const std::optional<fat::FatDateTimeFields> leapSecond =
      fat::DecodeFatDateTime(FatDate(2107, 12, 31), FatTime(23, 59, 60));
  ASSERT_TRUE(leapSecond);
  EXPECT_EQ(leapSecond->year, 2107u);
  EXPECT_EQ(leapSecond->seconds, 60u);
  EXPECT_FALSE(fat::DecodeFatDateTime(0, 0));  // never set
  EXPECT_FALSE(fat::DecodeFatDateTime(FatDate(2100, 2, 29), FatTime(0, 0, 0)));
  EXPECT_FALSE(fat::DecodeFatDateTime(FatDate(2021, 6, 8), FatTime(12, 60, 0)));
}

}  // namespace
}  // namespace undel
