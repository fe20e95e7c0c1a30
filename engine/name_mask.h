// Name masks: a list text cut at "|" gives one NameFilter per piece; a piece
// is split at its last "." into a name part and an extension part, each
// compiled into a WildPattern. A part without wildcards matches names that
// contain it (name part) or only itself (extension part).
#ifndef UNDELEX_ENGINE_NAME_MASK_H_
#define UNDELEX_ENGINE_NAME_MASK_H_

#include <string>
#include <string_view>

#include "engine/wildcard.h"

namespace undel {

// One entry of the mask list.
struct NameFilter {
  std::u16string maskText;  // the piece of the list text, trimmed
  WildPattern namePattern;  // for the part of a name before its last dot
  WildPattern extPattern;   // for the part after it
  const NameFilter* next = nullptr;
};

// `text` without white space (tab, line feed, vertical tab, form feed,
// carriage return, space) at either end.
std::u16string_view TrimWhiteSpace(std::u16string_view text);

// A name or mask split at its last "."; a dot in last place, or no dot,
// leaves the whole text as the name part and an empty extension part.
struct NameParts {
  std::u16string_view name;
  std::u16string_view extension;
};
NameParts SplitAtLastDot(std::u16string_view text);

// One entry made from one piece of the list text.
NameFilter CompileNameFilter(std::u16string_view piece);

// Whether `name` (trimmed, split at its last dot) matches the entry.
bool MatchNameFilter(const NameFilter& filter, std::u16string_view name);

}  // namespace undel

#endif  // UNDELEX_ENGINE_NAME_MASK_H_
