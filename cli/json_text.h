// JSON values written straight into an output buffer, byte for byte as
// nlohmann::json's dump() writes them (no ASCII escaping, invalid UTF-8
// replaced by U+FFFD), without building a JSON object per line.
#ifndef UNDELEX_CLI_JSON_TEXT_H_
#define UNDELEX_CLI_JSON_TEXT_H_

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

namespace undel::cli {

// A quoted JSON string: '"' and '\' escaped, control characters below
// U+0020 as \b \t \n \f \r or \u00xx, everything else as it is.
void AppendJsonString(std::string_view text, fmt::memory_buffer& out);

// True when `text` is ASCII with nothing to escape: it stands in a JSON
// string as it is, and so does every part of it.
bool IsPlainJsonText(std::string_view text);
// A quoted JSON string of a text that IsPlainJsonText accepts (the times
// and state words we make ourselves, or a part of a path checked whole),
// copied without looking at its bytes again.
void AppendPlainJsonString(std::string_view text, fmt::memory_buffer& out);

void AppendJsonNumber(uint64_t value, fmt::memory_buffer& out);
void AppendJsonNumber(int64_t value, fmt::memory_buffer& out);
void AppendJsonBool(bool value, fmt::memory_buffer& out);

}  // namespace undel::cli

#endif  // UNDELEX_CLI_JSON_TEXT_H_
