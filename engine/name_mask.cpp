/*
 * Builds and applies the name masks. A piece is trimmed and split at its last dot, and each part
 * is normalised and compiled. A name is trimmed and split the same way, and it matches when both
 * of its parts match their patterns.
 */
#include "engine/name_mask.h"

namespace undel {
namespace {

bool IsWhiteSpace(char16_t unit) {
  return unit == u' ' || (unit >= u'\t' && unit <= u'\r');
}

// The name rule: a part without wildcards matches names that contain it.
std::u16string NormaliseNamePart(std::u16string_view part) {
  // An empty part matches anything; "doc" becomes "*doc*".
  if (part.empty()) return u"*";
  if (part.find_first_of(u"*?") == std::u16string_view::npos) {
    std::u16string wrapped;
    wrapped.reserve(part.size() + 2);
    wrapped += u'*';
    wrapped += part;
    wrapped += u'*';
    return wrapped;
  }
  return std::u16string(part);
}

// The extension rule: a part without wildcards must match exactly.
std::u16string NormaliseExtensionPart(std::u16string_view part) {
  // "txt" stays exact, so "a.txt2" does not match it.
  if (part.empty()) return u"*";
  return std::u16string(part);
}

}  // namespace

std::u16string_view TrimWhiteSpace(std::u16string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

NameParts SplitAtLastDot(std::u16string_view text) {
  const size_t dot = text.rfind(u'.');
  // "a." stays whole as the name, while ".bashrc" splits into an empty name and the extension
  // "bashrc".
  if (dot == std::u16string_view::npos || dot + 1 == text.size()) {
    return NameParts{text, {}};
  }
  return NameParts{text.substr(0, dot), text.substr(dot + 1)};
}

NameFilter CompileNameFilter(std::u16string_view piece) {
  NameFilter filter;
  filter.maskText = std::u16string(TrimWhiteSpace(piece));
  const NameParts parts = SplitAtLastDot(filter.maskText);
  filter.namePattern = CompileWildPattern(NormaliseNamePart(parts.name));
  filter.extPattern =
      CompileWildPattern(NormaliseExtensionPart(parts.extension));
  return filter;
}

bool MatchNameFilter(const NameFilter& filter, std::u16string_view name) {
  const NameParts parts = SplitAtLastDot(TrimWhiteSpace(name));
  // The extension is tested first, and only if it matches is the name tested as well.
  return MatchWildPattern(filter.extPattern, parts.extension) &&
         MatchWildPattern(filter.namePattern, parts.name);
}

}  // namespace undel
