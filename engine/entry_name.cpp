#include "engine/entry_name.h"

namespace undel {

bool IsValidEntryName(std::u16string_view name) {
  if (name.empty()) return true;
  if (name.find_first_of(u"/\\*?<>|:\"") != std::u16string_view::npos) {
    return false;
  }
  // "." and ".." are a folder's links to itself and its parent. Other names
  // that begin with a dot are ordinary files on volumes written by Linux or
  // macOS (".bashrc", ".Trashes") and are kept.
  if (name == u"." || name == u"..") return false;
  return name.back() != u'.' && name.back() != u' ';
}

}  // namespace undel
