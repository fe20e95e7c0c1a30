// undelex-cli run as a user runs it: the program this build made, in a
// process of its own through sh, its output and exit status collected.
// UNDEL_CLI_PATH is set by tests/CMakeLists.txt for the test programs that
// run it.
#ifndef UNDELEX_TESTS_CLI_RUN_H_
#define UNDELEX_TESTS_CLI_RUN_H_

#include <string>

#include "tests/command_run.h"

namespace undel::testing {

// Runs `undelex-cli <arguments>`; `arguments` is shell text, its words
// quoted by the caller (ShellQuote). `environment` ("NAME=value ") goes
// before the command.
inline CapturedRun Cli(const std::string& arguments,
                       const std::string& environment = "") {
  return RunCaptured(environment + ShellQuote(UNDEL_CLI_PATH) + " " +
                     arguments);
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_CLI_RUN_H_
