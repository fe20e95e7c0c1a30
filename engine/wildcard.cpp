#include "engine/wildcard.h"

#include "engine/case_fold.h"

namespace undel {
namespace {

// Whether `literal` stands at `position` of `text`, compared case-blind.
bool LiteralAt(std::u16string_view text, size_t position,
               std::u16string_view literal) {
  if (position > text.size() || literal.size() > text.size() - position) {
    return false;
  }
  for (size_t i = 0; i < literal.size(); ++i) {
    if (FoldCase(text[position + i]) != FoldCase(literal[i])) return false;
  }
  return true;
}

}  // namespace

WildPattern CompileWildPattern(std::u16string_view part) {
  WildPattern pattern;
  if (part.size() > kLongestMaskPart) return pattern;
  size_t position = 0;
  uint8_t previousAfter = kNoWildcard;
  while (true) {
    const size_t wildcard = part.find_first_of(u"*?", position);
    if (wildcard == std::u16string_view::npos) {
      if (position < part.size()) {
        WildToken last;
        last.literal = std::u16string(part.substr(position));
        last.literalLength = static_cast<int32_t>(last.literal.size());
        last.before = previousAfter;
        last.isLast = 1;
        pattern.tokens.push_back(std::move(last));
      } else if (!pattern.tokens.empty()) {
        pattern.tokens.back().isLast = 1;
      }
      return pattern;
    }
    WildToken token;
    token.literal = std::u16string(part.substr(position, wildcard - position));
    token.literalLength = static_cast<int32_t>(token.literal.size());
    token.before = previousAfter;
    token.after = part[wildcard] == u'?' ? kOneUnit : kAnyRun;
    previousAfter = token.after;
    pattern.tokens.push_back(std::move(token));
    position = wildcard + 1;
  }
}

bool MatchWildPattern(const WildPattern& pattern, std::u16string_view text) {
  const std::vector<WildToken>& tokens = pattern.tokens;
  if (tokens.empty()) return true;
  // The pattern is walked as a row of steps: each token's literal, then the
  // wildcard after it. A "*" first takes nothing; whenever a later step
  // fails, the last "*" passed takes one unit more and the steps after it
  // are tried again from there. Only the last "*" needs to move: the ones
  // before it already took the least they could, and whatever a later
  // placement of theirs could match, the last one can match too.
  const size_t stepCount = 2 * tokens.size();
  size_t step = 0;
  size_t position = 0;
  bool starSeen = false;
  size_t stepAfterStar = 0;
  size_t starEnd = 0;  // where the text after the last "*" starts
  while (true) {
    bool advanced = false;
    if (step == stepCount) {
      if (position == text.size()) return true;
    } else {
      const WildToken& token = tokens[step / 2];
      if (step % 2 == 0) {
        if (LiteralAt(text, position, token.literal)) {
          position += token.literal.size();
          advanced = true;
        }
      } else if (token.after == kAnyRun) {
        starSeen = true;
        stepAfterStar = step + 1;
        starEnd = position;
        advanced = true;
      } else if (token.after == kOneUnit) {
        if (position < text.size()) {
          ++position;
          advanced = true;
        }
      } else {
        advanced = true;
      }
    }
    if (advanced) {
      ++step;
      continue;
    }
    if (!starSeen || starEnd >= text.size()) return false;
    position = ++starEnd;
    step = stepAfterStar;
  }
}

}  // namespace undel
