// The exit statuses of undelex-cli.
#ifndef UNDELEX_CLI_EXIT_STATUS_H_
#define UNDELEX_CLI_EXIT_STATUS_H_

namespace undel::cli {

inline constexpr int kExitDone = 0;
// The scan or the recovery failed or was stopped.
inline constexpr int kExitFailed = 1;
// A usage error or a refused source or target.
inline constexpr int kExitUsage = 2;

}  // namespace undel::cli

#endif  // UNDELEX_CLI_EXIT_STATUS_H_
