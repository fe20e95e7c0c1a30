/*
 * Passes filter limits and name masks to the engine's setters.
 */
#include "console/support/EngineFilter.h"

#include <string>

#include "interfaces/undelcore.h"

void SetEngineLimit(EngineLimitSetter setter, int64_t value) {
  // Two's complement makes −1 all ones, so both halves are 0xFFFFFFFF.
  const auto bits = static_cast<uint64_t>(value);
  setter(static_cast<uint32_t>(bits & 0xFFFFFFFFu),
         static_cast<uint32_t>(bits >> 32));
}

void SetEngineMasks(const QString& maskText) {
  const std::u16string masks = maskText.toStdU16String();
  SetFilterList(masks.c_str());
}
