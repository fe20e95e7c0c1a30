// Ctrl-C and SIGTERM as a request to stop the running scan cleanly.
#ifndef UNDELEX_CLI_STOP_SIGNAL_H_
#define UNDELEX_CLI_STOP_SIGNAL_H_

#include <signal.h>

namespace undel::cli {

// While an object lives, SIGINT and SIGTERM only raise a flag that the
// polling loop reads; the handler does nothing else (in particular it never
// calls the engine). A second signal of the same kind ends the program the
// usual way, so a stop that hangs can still be broken off. A signal that the
// program was started to ignore stays ignored. One object at a time.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  bool requested() const;

 private:
  struct sigaction previousInterrupt_ {};
  struct sigaction previousTerminate_ {};
  sigset_t previousMask_{};
};

}  // namespace undel::cli

#endif  // UNDELEX_CLI_STOP_SIGNAL_H_
