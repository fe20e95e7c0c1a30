// The one rule of every export: no exception crosses the library boundary.
#ifndef UNDELEX_ENGINE_EXPORTS_EXPORT_GUARD_H_
#define UNDELEX_ENGINE_EXPORTS_EXPORT_GUARD_H_

#include <cstdint>

namespace undel {

// Runs `body`, turning its truth into 1 or 0 and any escaping exception
// (memory running out, mostly) into a refusal.
template <typename Body>
uint8_t Guarded(Body&& body) noexcept {
  try {
    return body() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace undel

#endif  // UNDELEX_ENGINE_EXPORTS_EXPORT_GUARD_H_
