// FAT date and time words (local time): their strict validity check, their
// fields, their count in seconds or as a FILETIME, and their encoding. The
// engine (exFAT timestamps pack the same words), the command line and the
// console read every FAT date through here.
//
// Time: bits 0-4 seconds / 2, bits 5-10 minutes, bits 11-15 hours.
// Date: bits 0-4 day, bits 5-8 month, bits 9-15 years since 1980.
#ifndef UNDELEX_ENGINE_FAT_DOS_DATE_TIME_H_
#define UNDELEX_ENGINE_FAT_DOS_DATE_TIME_H_

#include <cstdint>
#include <ctime>
#include <optional>

namespace undel::fat {

// Month 1 to 12 and a day that exists in that month (29 February only in
// leap years).
bool IsValidFatDate(uint16_t date);
// Hours up to 23, minutes up to 59, seconds / 2 up to 30: the format
// documents 0 to 29, and 30 (a leap second's 60) is accepted too, since a
// lenient check loses no entry that a writer may have stored.
bool IsValidFatTime(uint16_t time);

// The fields of a date and time word pair, each in its usual range (year
// 1980..2107, month 1..12, day 1..31, hours 0..23, minutes 0..59, seconds
// 0..60).
struct FatDateTimeFields {
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  unsigned hours = 0;
  unsigned minutes = 0;
  unsigned seconds = 0;
};

// The fields of `date` and `time`; absent when either is not valid.
std::optional<FatDateTimeFields> DecodeFatDateTime(uint16_t date,
                                                   uint16_t time);

// The fields read as a time of UTC (or of no zone at all), in seconds since
// 1970-01-01.
int64_t UnixSecondsAsUtc(const FatDateTimeFields& fields);

// The fields read as a wall time of the process's zone (TZ; the zone's rules
// decide whether daylight saving applied that day), in seconds since
// 1970-01-01; absent when the C library cannot say.
std::optional<int64_t> UnixSecondsAsLocal(const FatDateTimeFields& fields);

// A FAT date and time word as 100 ns units since 1601-01-01 of local time,
// without zone conversion; 0 (1601-01-01 00:00:00) when the date or time is
// not valid.
uint64_t FileTimeOfFatDateTime(uint16_t date, uint16_t time);

// The words of a broken-down local time (years before 1980 are not
// representable and give the 1980 epoch).
uint16_t FatDateOf(const std::tm& local);
uint16_t FatTimeOf(const std::tm& local);

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_DOS_DATE_TIME_H_
