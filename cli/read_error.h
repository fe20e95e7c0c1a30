// The words for the codes ReadFoundFile answers with.
#ifndef UNDELEX_CLI_READ_ERROR_H_
#define UNDELEX_CLI_READ_ERROR_H_

#include <cstdint>
#include <string>

namespace undel::cli {

// Engine codes of ReadFoundFile that are not errno values.
inline constexpr int32_t kCompressedDataBadCode = 1029;
inline constexpr int32_t kSourceGoneCode = 3003;

// Why a read in place failed: the engine's own reasons in words, errno
// values as the system words them.
std::string ReadErrorText(int32_t code);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_READ_ERROR_H_
