// Sets the process's local time zone for one test and puts the one before
// back when it goes: local-time conversions are checked in zones chosen for
// the case, whatever the machine's own zone is.
#ifndef UNDELEX_TESTS_SCOPED_TIME_ZONE_H_
#define UNDELEX_TESTS_SCOPED_TIME_ZONE_H_

#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>

namespace undel::testing {

// Sets TZ (a POSIX zone such as "EST5" or "UNDEL-05:30") for the life of the
// object and restores the previous value, or its absence, afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_SCOPED_TIME_ZONE_H_
