#include "cli/source_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "cli/text.h"

namespace undel::cli {

CheckedSource CheckSource(const std::string& source) {
  CheckedSource checked;
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) {
    checked.problem = std::strerror(errno);
    return checked;
  }
  if (!S_ISBLK(info.st_mode) && !S_ISREG(info.st_mode)) {
    checked.problem = S_ISDIR(info.st_mode)
                          ? "is a folder, not a block device or an image file"
                          : "not a block device or an image file";
    return checked;
  }
  std::optional<std::u16string> path = Utf8ToUtf16(source);
  if (!path) {
    checked.problem = "the path is not valid UTF-8";
    return checked;
  }
  checked.usable = true;
  checked.volumePath = std::move(*path);
  return checked;
}

}  // namespace undel::cli
