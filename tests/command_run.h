// Running the system's tools from a test: the peers that tell what a volume
// holds (mdir, ntfsinfo) and the ones that attach and mount it (losetup,
// ntfs-3g, mount).
#ifndef UNDELEX_TESTS_COMMAND_RUN_H_
#define UNDELEX_TESTS_COMMAND_RUN_H_

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/fixtures.h"

namespace undel::testing {

// `text` as one shell word.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Runs `commandLine` with sh and returns what it wrote to standard output;
// nullopt when it could not run or ended with a status other than 0.
inline std::optional<std::string> RunCommand(const std::string& commandLine) {
  std::FILE* pipe = ::popen(commandLine.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.append(buffer, got);
  }
  const int status = ::pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return out;
}

// What a command run by RunCaptured printed, and how it ended.
struct CapturedRun {
  int status = -1;  // exit status, or -1 when it did not exit
  std::string out;
  std::string err;
};

// Runs `commandLine` with sh, its standard output and error each into a
// file of its own, and returns both with the exit status.
inline CapturedRun RunCaptured(const std::string& commandLine) {
  TempDir logs;
  const std::string out = (logs.path() / "out").string();
  const std::string err = (logs.path() / "err").string();
  const int status = std::system(
      (commandLine + " >" + ShellQuote(out) + " 2>" + ShellQuote(err)).c_str());
  CapturedRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream outText, errText;
  outText << std::ifstream(out).rdbuf();
  errText << std::ifstream(err).rdbuf();
  run.out = outText.str();
  run.err = errText.str();
  return run;
}

// Whether a program of that name is on the PATH.
inline bool HasTool(const std::string& name) {
  return RunCommand("command -v " + ShellQuote(name) + " >/dev/null 2>&1")
      .has_value();
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_COMMAND_RUN_H_
