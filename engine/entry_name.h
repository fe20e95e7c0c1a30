// The name check both scanners use to refuse garbage names read from disk.
#ifndef UNDELEX_ENGINE_ENTRY_NAME_H_
#define UNDELEX_ENGINE_ENTRY_NAME_H_

#include <string_view>

namespace undel {

// False for "." and "..", for a name holding / \ * ? < > | : or ", and for a
// name that begins with "." or ends in "." or a blank. An empty name passes
// (the caller decides whether an item needs a name at all).
bool IsValidEntryName(std::u16string_view name);

}  // namespace undel

#endif  // UNDELEX_ENGINE_ENTRY_NAME_H_
