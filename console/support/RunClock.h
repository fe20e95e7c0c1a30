// The time a scan or a recovery has run and an estimate of what is left,
// for the progress dialogs. Times are handed in (milliseconds of a
// monotonic clock), so the arithmetic is the same in a test as in a run.
#ifndef UNDELEX_CONSOLE_SUPPORT_RUNCLOCK_H_
#define UNDELEX_CONSOLE_SUPPORT_RUNCLOCK_H_

#include <QString>
#include <cstdint>
#include <optional>

class RunClock {
 public:
  // Starts counting at `nowMs`, not paused, with no estimate yet.
  void Start(int64_t nowMs);
  bool started() const { return started_; }
  bool paused() const { return paused_; }
  // Time spent paused does not count as running, and the estimate does
  // not grow while the worker waits.
  void Pause(int64_t nowMs);
  void Resume(int64_t nowMs);
  // A new phase (a Full Scan's second pass) starts its progress from 0:
  // the estimate is made afresh from `fraction` (0..1) at `nowMs`.
  void NewPhase(int64_t nowMs, double fraction);

  // Milliseconds run since Start, without the pauses.
  int64_t RunningMs(int64_t nowMs) const;
  // Milliseconds left if the work goes on at the pace since the phase
  // began; none until there is enough to judge by (1 % of progress and
  // two seconds).
  std::optional<int64_t> RemainingMs(int64_t nowMs, double fraction) const;

 private:
  bool started_ = false;
  bool paused_ = false;
  int64_t startMs_ = 0;
  int64_t pausedMs_ = 0;        // total of the pauses that ended
  int64_t pauseStartMs_ = 0;    // when the current pause began
  int64_t phaseRunningMs_ = 0;  // RunningMs when the phase began
  double phaseFraction_ = 0;    // progress when the phase began
};

// "0:07", "12:34", "1:02:03": a duration as the dialogs show it.
QString DurationText(int64_t ms);

#endif  // UNDELEX_CONSOLE_SUPPORT_RUNCLOCK_H_
