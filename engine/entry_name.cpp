#include "engine/entry_name.h"

namespace undel {

bool IsValidEntryName(std::u16string_view name) {
  if (name.empty()) return true;
  if (name.find_first_of(u"/\\*?<>|:\"") != std::u16string_view::npos) {
    return false;
  }
  // Covers "." and ".." too.
  if (name.front() == u'.') return false;
  return name.back() != u'.' && name.back() != u' ';
}

}  // namespace undel
