/*
 * Measures running time from timestamps the caller hands in and projects the time left. Start
 * resets every field. Pause and Resume add up paused time so RunningMs leaves it out. NewPhase
 * records the running time and progress at a phase boundary, and RemainingMs extrapolates from the
 * progress and running time since that boundary. DurationText formats milliseconds as m:ss or
 * h:mm:ss.
 */
#include "console/support/RunClock.h"

#include <algorithm>

namespace {

constexpr double kLeastFraction = 0.01;
constexpr int64_t kLeastRunningMs = 2000;

}  // namespace

void RunClock::Start(int64_t nowMs) {
  *this = RunClock{};
  started_ = true;
  startMs_ = nowMs;
}

void RunClock::Pause(int64_t nowMs) {
  if (!started_ || paused_) return;
  paused_ = true;
  pauseStartMs_ = nowMs;
}

void RunClock::Resume(int64_t nowMs) {
  if (!paused_) return;
  paused_ = false;
  // Clamped at zero so a resume time earlier than the pause start never takes running time back.
  pausedMs_ += std::max<int64_t>(0, nowMs - pauseStartMs_);
}

void RunClock::NewPhase(int64_t nowMs, double fraction) {
  phaseRunningMs_ = RunningMs(nowMs);
  phaseFraction_ = std::clamp(fraction, 0.0, 1.0);
}

int64_t RunClock::RunningMs(int64_t nowMs) const {
  if (!started_) return 0;
  const int64_t until = paused_ ? pauseStartMs_ : nowMs;
  return std::max<int64_t>(0, until - startMs_ - pausedMs_);
}

std::optional<int64_t> RunClock::RemainingMs(int64_t nowMs,
                                             double fraction) const {
  fraction = std::clamp(fraction, 0.0, 1.0);
  const double done = fraction - phaseFraction_;
  const int64_t spent = RunningMs(nowMs) - phaseRunningMs_;
  if (done < kLeastFraction || spent < kLeastRunningMs || fraction >= 1.0) {
    return std::nullopt;
  }
  // Example: a phase began at 0.2, and 10000 ms have run since. At 0.6, done is 0.4 and the result
  // is 10000 × 0.4 / 0.4 = 10000 ms.
  return static_cast<int64_t>(static_cast<double>(spent) * (1.0 - fraction) /
                              done);
}

QString DurationText(int64_t ms) {
  const int64_t seconds = std::max<int64_t>(0, ms) / 1000;
  const int64_t hours = seconds / 3600;
  const int64_t minutes = seconds / 60 % 60;
  const QString secondsText =
      QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
  if (hours == 0) return QStringLiteral("%1:%2").arg(minutes).arg(secondsText);
  return QStringLiteral("%1:%2:%3")
      .arg(hours)
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(secondsText);
}
