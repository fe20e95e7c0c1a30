// Text at the engine's boundary: UTF-16 in char16_t, copied into callers'
// fixed buffers, and UTF-8 for paths and terminal output.
#ifndef UNDELEX_ENGINE_TEXT_H_
#define UNDELEX_ENGINE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace undel {

// Size of the caller buffers that text is copied into, terminator included.
inline constexpr size_t kCallerTextBuffer = 1001;

// A caller's text argument; a null pointer counts as empty.
std::u16string_view FromCaller(const char16_t* text);

// Copies `text` into the buffer that `*buffer` points at, at most
// capacity - 1 units and a terminating NUL. Does nothing when `buffer` or
// `*buffer` is null. A surrogate pair is never cut in half.
void CopyToCaller(std::u16string_view text, char16_t** buffer,
                  size_t capacity = kCallerTextBuffer);
// The same, for a caller that hands over the buffer itself.
void CopyToCallerBuffer(std::u16string_view text, char16_t* buffer,
                        size_t capacity = kCallerTextBuffer);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string FromUtf8(std::string_view text);

}  // namespace undel

#endif  // UNDELEX_ENGINE_TEXT_H_
