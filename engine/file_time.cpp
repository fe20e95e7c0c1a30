#include "engine/file_time.h"

namespace undel {

std::optional<std::tm> LocalTimeOfFileTime(uint64_t fileTime) {
  const auto unixSeconds =
      static_cast<std::time_t>(UnixSecondsOfFileTime(fileTime));
  std::tm local{};
  if (::localtime_r(&unixSeconds, &local) == nullptr) return std::nullopt;
  return local;
}

uint64_t LocalFileTimeOf(uint64_t utcFileTime) {
  constexpr uint64_t kLargestCount = ~uint64_t{0};
  const std::optional<std::tm> local = LocalTimeOfFileTime(utcFileTime);
  if (!local) return utcFileTime;
  // The wall clock of that moment differs from UTC by tm_gmtoff seconds;
  // adding it to the count gives the wall clock in the same units, with the
  // fraction of the second kept.
  const int64_t offsetSeconds = local->tm_gmtoff;
  if (offsetSeconds < 0) {
    const uint64_t back =
        static_cast<uint64_t>(-offsetSeconds) * kFileTimeTicksPerSecond;
    return utcFileTime < back ? 0 : utcFileTime - back;
  }
  const uint64_t ahead =
      static_cast<uint64_t>(offsetSeconds) * kFileTimeTicksPerSecond;
  return utcFileTime > kLargestCount - ahead ? kLargestCount
                                             : utcFileTime + ahead;
}

}  // namespace undel
