#include "cli/stop_signal.h"

#include <pthread.h>

#include <atomic>

namespace undel::cli {
namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free,
              "the flag is written from a signal handler");

extern "C" void RaiseStopFlag(int) {
  stopRequested.store(true, std::memory_order_relaxed);
}

void Install(int signalNumber, struct sigaction& previous) {
  sigaction(signalNumber, nullptr, &previous);
  if (previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = RaiseStopFlag;
  sigemptyset(&action.sa_mask);
  // The first signal asks for a clean stop; the handler then falls back to
  // the default, so a second one ends the program at once.
  action.sa_flags = SA_RESETHAND;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

StopSignal::StopSignal() {
  stopRequested.store(false);
  Install(SIGINT, previousInterrupt_);
  Install(SIGTERM, previousTerminate_);
  // A program started with these signals blocked would never see them; a
  // signal already pending arrives here and is taken as a stop request.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &stopSignals, &previousMask_);
}

StopSignal::~StopSignal() {
  sigaction(SIGINT, &previousInterrupt_, nullptr);
  sigaction(SIGTERM, &previousTerminate_, nullptr);
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool StopSignal::requested() const {
  return stopRequested.load(std::memory_order_relaxed);
}

}  // namespace undel::cli
