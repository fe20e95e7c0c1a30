// Text between the engine and the terminal: the engine speaks UTF-16 through
// caller buffers, the terminal and JSON speak UTF-8.
#ifndef UNDELEX_CLI_TEXT_H_
#define UNDELEX_CLI_TEXT_H_

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "interfaces/undelcore.h"

namespace undel::cli {

// UTF-16 to UTF-8. Names read from a volume may hold unpaired surrogates;
// each becomes U+FFFD, so the result is always valid UTF-8.
std::string Utf16ToUtf8(std::u16string_view text);
// The same, appended to `out` without any other allocation.
void AppendUtf8(std::u16string_view text, std::string& out);

// `text` with every control character (C0, DEL, C1) replaced
// by U+FFFD: names from a volume can hold anything, and a terminal must not
// take them for commands, nor a line-per-item listing for line breaks.
// Invalid UTF-8 becomes U+FFFD as well.
std::string WithoutControlCharacters(std::string_view text);
// The same, appended to `out`; valid UTF-8 (every name the engine hands
// out) is copied without any other allocation.
void AppendWithoutControlCharacters(std::string_view text,
                                    fmt::memory_buffer& out);

// UTF-8 to UTF-16, or nothing when `text` is not valid UTF-8 (a path that
// cannot be handed to the engine without changing it).
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

// A caller buffer for an export that hands text back: pass slot() where the
// export wants the address of a pointer to the caller's buffer, then read
// the text with view() or utf8().
class EngineText {
 public:
  EngineText() = default;
  EngineText(const EngineText&) = delete;
  EngineText& operator=(const EngineText&) = delete;

  char16_t** slot();
  // The text up to its terminating NUL (the buffer's end at the latest).
  std::u16string_view view() const;
  std::string utf8() const { return Utf16ToUtf8(view()); }

 private:
  std::array<char16_t, kUndelTextBuffer> units_{};
  char16_t* pointer_ = nullptr;
};

}  // namespace undel::cli

#endif  // UNDELEX_CLI_TEXT_H_
