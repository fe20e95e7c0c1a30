// FAT date and time words (local time): their strict validity check and
// their encoding.
//
// Time: bits 0-4 seconds / 2, bits 5-10 minutes, bits 11-15 hours.
// Date: bits 0-4 day, bits 5-8 month, bits 9-15 years since 1980.
#ifndef UNDELEX_ENGINE_FAT_DOS_DATE_TIME_H_
#define UNDELEX_ENGINE_FAT_DOS_DATE_TIME_H_

#include <cstdint>
#include <ctime>

namespace undel::fat {

// Month 1 to 12 and a day that exists in that month (29 February only in
// leap years).
bool IsValidFatDate(uint16_t date);
// Hours up to 23, minutes up to 59, seconds / 2 up to 30: the format
// documents 0 to 29, and 30 (a leap second's 60) is accepted too, since a
// lenient check loses no entry that a writer may have stored.
bool IsValidFatTime(uint16_t time);

// The words of a broken-down local time (years before 1980 are not
// representable and give the 1980 epoch).
uint16_t FatDateOf(const std::tm& local);
uint16_t FatTimeOf(const std::tm& local);

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_DOS_DATE_TIME_H_
