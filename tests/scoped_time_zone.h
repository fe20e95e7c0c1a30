// Sets the process's time zone (TZ) for the life of the object and restores
// the previous one afterwards, for tests of what depends on the local zone.
#ifndef UNDELEX_TESTS_SCOPED_TIME_ZONE_H_
#define UNDELEX_TESTS_SCOPED_TIME_ZONE_H_

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace undel::testing {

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
