/*
 * Checks, decodes and encodes the packed FAT date and time words. Decoding runs only after both
 * validity checks pass. The decoded fields then become Unix seconds, either by pure calendar
 * arithmetic (read as UTC) or through mktime (read as the process's local zone). FILETIME ticks
 * are built on the UTC arithmetic. FatDateOf and FatTimeOf go the other way, from a broken-down
 * tm.
 */
#include "engine/fat/dos_date_time.h"

#include <algorithm>

#include "engine/file_time.h"

namespace undel::fat {
namespace {

// The century rule matters here: FAT years run 1980..2107, so 2000 is a leap year and 2100 is not.
bool IsLeapYear(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian
// calendar (negative before it).
int64_t DaysFromUnixEpoch(int64_t year, unsigned month, unsigned day) {
  // Counting from March puts the leap day at the end of the year. Trace for 1970-01-01: year 1969,
  // era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 * 146097 + 135080 = 719468, so the
  // result is 0.
  year -= month <= 2 ? 1 : 0;
  // Floors the era for negative years, since integer division truncates toward zero.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear =
      (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra =
      yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

}  // namespace

bool IsValidFatDate(uint16_t date) {
  const unsigned day = date & 0x1F;
  const unsigned month = (date >> 5) & 0x0F;
  const unsigned year = 1980 + (date >> 9);
  // Rejects day 0 and months 0 and 13 to 15. The checks below only have to cap the day of short
  // months.
  if (month < 1 || month > 12 || day < 1) return false;
  switch (month) {
    case 2:
      return day <= (IsLeapYear(year) ? 29u : 28u);
    case 4:
    case 6:
    case 9:
    case 11:
      return day <= 30;
    default:
      return true;  // a 5-bit day is at most 31
  }
}

bool IsValidFatTime(uint16_t time) {
  // Each field has more bits than values: 5 bits of hours allow 31, 6 bits of minutes allow 63,
  // and 5 bits of two-second units allow 31. So each field is checked against its own limit.
  const unsigned twoSeconds = time & 0x1F;
  const unsigned minutes = (time >> 5) & 0x3F;
  const unsigned hours = time >> 11;
  return hours <= 23 && minutes <= 59 && twoSeconds <= 30;
}

std::optional<FatDateTimeFields> DecodeFatDateTime(uint16_t date,
                                                   uint16_t time) {
  // Both words must pass. A valid date with an invalid time still gives no fields.
  if (!IsValidFatDate(date) || !IsValidFatTime(time)) return std::nullopt;
  const unsigned dateBits = date;
  const unsigned timeBits = time;
  return FatDateTimeFields{.year = 1980 + (dateBits >> 9),
                           .month = (dateBits >> 5) & 0x0F,
                           .day = dateBits & 0x1F,
                           .hours = timeBits >> 11,
                           .minutes = (timeBits >> 5) & 0x3F,
                           .seconds = 2 * (timeBits & 0x1F)};
}

int64_t UnixSecondsAsUtc(const FatDateTimeFields& fields) {
  const int64_t days = DaysFromUnixEpoch(fields.year, fields.month, fields.day);
  return ((days * 24 + fields.hours) * 60 + fields.minutes) * 60 +
         fields.seconds;
}

// tm_isdst -1 lets mktime work out from the zone's rules whether daylight saving applied. mktime
// also normalises the fields.
std::optional<int64_t> UnixSecondsAsLocal(const FatDateTimeFields& fields) {
  std::tm local{};
  local.tm_year = static_cast<int>(fields.year) - 1900;
  local.tm_mon = static_cast<int>(fields.month) - 1;
  local.tm_mday = static_cast<int>(fields.day);
  local.tm_hour = static_cast<int>(fields.hours);
  local.tm_min = static_cast<int>(fields.minutes);
  local.tm_sec = static_cast<int>(fields.seconds);
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  // The fields lie in 1980..2107: -1 is never a real answer.
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return seconds;
}

uint64_t FileTimeOfFatDateTime(uint16_t date, uint16_t time) {
  const std::optional<FatDateTimeFields> fields = DecodeFatDateTime(date, time);
  // An invalid pair maps to 0 rather than failing, so callers cannot tell it from 1601-01-01
  // 00:00:00.
  if (!fields) return 0;
  // From 1980 on: after 1601 whatever the fields.
  return static_cast<uint64_t>(UnixSecondsAsUtc(*fields) +
                               kSecondsFrom1601To1970) *
         kFileTimeTicksPerSecond;
}

// The year is clamped to 0..127 before the pre-1980 check, so years after 2107 keep their month
// and day with year 127. Example: 2024-03-15 gives 44 years, and (44 << 9) | (3 << 5) | 15 =
// 22639.
uint16_t FatDateOf(const std::tm& local) {
  const int years = std::clamp(local.tm_year + 1900 - 1980, 0, 127);
  if (local.tm_year + 1900 < 1980) return (1 << 5) | 1;  // 1980-01-01
  return static_cast<uint16_t>((years << 9) | ((local.tm_mon + 1) << 5) |
                               local.tm_mday);
}

// A tm_sec of 60 or 61 (leap seconds) is capped at 59 and stored as 29. Example: 10:30:45 gives
// (10 << 11) | (30 << 5) | 22 = 21462.
uint16_t FatTimeOf(const std::tm& local) {
  return static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                               (std::min(local.tm_sec, 59) / 2));
}

}  // namespace undel::fat
