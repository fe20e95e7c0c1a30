// FILETIME counts (100 ns units since 1601-01-01 UTC, how NTFS keeps times
// and how the engine hands every time out) against the Unix clock and the
// local time zone. The engine's date filters, its saves, the command line
// and the console all convert through here.
#ifndef UNDELEX_ENGINE_FILE_TIME_H_
#define UNDELEX_ENGINE_FILE_TIME_H_

#include <cstdint>
#include <ctime>
#include <optional>

namespace undel {

inline constexpr uint64_t kFileTimeTicksPerSecond = 10'000'000;
// The Unix clock starts this many seconds after the FILETIME count.
inline constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;

// The whole Unix seconds of a FILETIME (the fraction dropped). At most
// 2^64 / 10^7 seconds: far inside 64 bits.
constexpr int64_t UnixSecondsOfFileTime(uint64_t fileTime) {
  return static_cast<int64_t>(fileTime / kFileTimeTicksPerSecond) -
         kSecondsFrom1601To1970;
}

// The wall clock of the process's time zone (TZ) at that moment, to the
// second; absent when the C library cannot express it. Reads the zone the
// C library has loaded: a caller that follows changes of TZ calls tzset
// first.
std::optional<std::tm> LocalTimeOfFileTime(uint64_t fileTime);

// Local time of an NTFS time (100 ns units since 1601-01-01 UTC) in the same
// units: the offset of the local zone at that moment (daylight saving time
// included) is added. Values beyond the count's range are clamped; a time
// the C library cannot express stays as it is.
uint64_t LocalFileTimeOf(uint64_t utcFileTime);

}  // namespace undel

#endif  // UNDELEX_ENGINE_FILE_TIME_H_
