// The 8.3 short name of a FAT directory entry, as text.
#ifndef UNDELEX_ENGINE_FAT_SHORT_NAME_H_
#define UNDELEX_ENGINE_FAT_SHORT_NAME_H_

#include <cstddef>
#include <span>
#include <string>

#include "engine/fat/directory_entry.h"

namespace undel::fat {

// The base name (8 bytes at 0x00, a first byte 0xE5 read as "x") and the
// extension (3 bytes at 0x08), each converted from code page 437 and trimmed
// of white space at both ends; "base.ext", or "base" when the extension is
// empty. A deleted FOO.TXT therefore reads xOO.TXT. The case flags at 0x0C
// are not applied. Safe for concurrent use.
std::u16string ShortNameOf(std::span<const std::byte, kDirEntrySize> entry);

// The character of a code page 437 byte.
char16_t FromCodePage437(std::byte byte);

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_SHORT_NAME_H_
