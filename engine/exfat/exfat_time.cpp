#include "engine/exfat/exfat_time.h"

#include <ctime>

namespace undel::exfat {
namespace {

constexpr uint8_t kOffsetValidBit = 0x80;
constexpr int kMinutesPerOffsetUnit = 15;
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
constexpr uint64_t kTicksPerSecond = 10'000'000;
constexpr uint64_t kTicksPer10Ms = 100'000;

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear =
      (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra =
      yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::optional<int> UtcOffsetMinutes(uint8_t offsetByte) {
  if ((offsetByte & kOffsetValidBit) == 0) return std::nullopt;
  // Bits 0-6 are a signed (two's complement) count of 15-minute units.
  const int units = ((offsetByte & 0x7F) ^ 0x40) - 0x40;
  return units * kMinutesPerOffsetUnit;
}

uint64_t FileTimeOf(const ExfatTimestamp& time) {
  const uint32_t stamp = time.stamp;
  const int year = 1980 + static_cast<int>(stamp >> 25);
  const int month = static_cast<int>((stamp >> 21) & 0x0F);
  const int day = static_cast<int>((stamp >> 16) & 0x1F);
  const int hour = static_cast<int>((stamp >> 11) & 0x1F);
  const int minute = static_cast<int>((stamp >> 5) & 0x3F);
  const int second = static_cast<int>(stamp & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour > 23 || minute > 59 || second > 58) {
    return 0;
  }
  int64_t unixSeconds;
  if (const std::optional<int> offset = UtcOffsetMinutes(time.utcOffset)) {
    unixSeconds = DaysFromCivil(year, month, day) * 86'400 + hour * 3'600 +
                  minute * 60 + second - int64_t{*offset} * 60;
  } else {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    const std::time_t converted = std::mktime(&local);
    if (converted == static_cast<std::time_t>(-1)) return 0;
    unixSeconds = converted;
  }
  // Years 1980..2107, offsets within a day: always after 1601.
  const auto seconds =
      static_cast<uint64_t>(unixSeconds + kSecondsFrom1601To1970);
  return seconds * kTicksPerSecond + uint64_t{time.tenMs} * kTicksPer10Ms;
}

}  // namespace undel::exfat
