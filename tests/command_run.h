// Running the system's tools from a test: the peers that tell what a volume
// holds (mdir, ntfsinfo) and the ones that attach and mount it (losetup,
// ntfs-3g, mount).
#ifndef UNDELEX_TESTS_COMMAND_RUN_H_
#define UNDELEX_TESTS_COMMAND_RUN_H_

#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>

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

// Whether a program of that name is on the PATH.
inline bool HasTool(const std::string& name) {
  return RunCommand("command -v " + ShellQuote(name) + " >/dev/null 2>&1")
      .has_value();
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_COMMAND_RUN_H_
