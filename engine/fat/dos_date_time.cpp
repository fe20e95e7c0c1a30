#include "engine/fat/dos_date_time.h"

#include <algorithm>

namespace undel::fat {
namespace {

bool IsLeapYear(unsigned year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

bool IsValidFatDate(uint16_t date) {
  const unsigned day = date & 0x1F;
  const unsigned month = (date >> 5) & 0x0F;
  const unsigned year = 1980 + (date >> 9);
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
  const unsigned twoSeconds = time & 0x1F;
  const unsigned minutes = (time >> 5) & 0x3F;
  const unsigned hours = time >> 11;
  return hours <= 23 && minutes <= 59 && twoSeconds <= 30;
}

uint16_t FatDateOf(const std::tm& local) {
  const int years = std::clamp(local.tm_year + 1900 - 1980, 0, 127);
  if (local.tm_year + 1900 < 1980) return (1 << 5) | 1;  // 1980-01-01
  return static_cast<uint16_t>((years << 9) | ((local.tm_mon + 1) << 5) |
                               local.tm_mday);
}

uint16_t FatTimeOf(const std::tm& local) {
  return static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                               (std::min(local.tm_sec, 59) / 2));
}

}  // namespace undel::fat
