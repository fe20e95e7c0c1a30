// exFAT timestamps: a local date and time to two seconds, a 10 ms part and
// an offset from UTC in 15-minute units.
//
// Stamp: bits 0-4 double seconds, 5-10 minute, 11-15 hour, 16-20 day,
// 21-24 month, 25-31 years since 1980.
#ifndef UNDELEX_ENGINE_EXFAT_EXFAT_TIME_H_
#define UNDELEX_ENGINE_EXFAT_EXFAT_TIME_H_

#include <cstdint>
#include <optional>

#include "engine/exfat/entry_set.h"

namespace undel::exfat {

// The offset from UTC in minutes when the byte marks it valid (bit 7).
std::optional<int> UtcOffsetMinutes(uint8_t offsetByte);

// The time as FILETIME units (100 ns since 1601-01-01, UTC). A time with a
// valid offset is the stamp less its offset; one without was the writer's
// local time and is read in the local time zone of this process. 0 when
// the stamp is no valid date and time.
uint64_t FileTimeOf(const ExfatTimestamp& time);

}  // namespace undel::exfat

#endif  // UNDELEX_ENGINE_EXFAT_EXFAT_TIME_H_
