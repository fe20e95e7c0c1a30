// Hands the console's filter settings to the engine. The limit setters take
// a signed 64-bit value as its low and high 32-bit halves.
#ifndef UNDELEX_CONSOLE_SUPPORT_ENGINEFILTER_H_
#define UNDELEX_CONSOLE_SUPPORT_ENGINEFILTER_H_

#include <QString>
#include <cstdint>

using EngineLimitSetter = uint8_t (*)(uint32_t low, uint32_t high);

// Calls `setter` with the halves of `value` (−1: no limit).
void SetEngineLimit(EngineLimitSetter setter, int64_t value);
// SetFilterList with the masks separated by "|".
void SetEngineMasks(const QString& maskText);

#endif  // UNDELEX_CONSOLE_SUPPORT_ENGINEFILTER_H_
