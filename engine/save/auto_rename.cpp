#include "engine/save/auto_rename.h"

#include <sys/stat.h>

namespace undel {
namespace {

bool Exists(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

std::string ChooseOutputName(const std::string& folder, const std::string& name,
                             bool autoRename) {
  if (!autoRename || !Exists(folder, name)) return name;
  const size_t dot = name.rfind('.');
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension =
      dot == std::string::npos ? std::string() : name.substr(dot);
  // Each round makes the name one byte longer; a name grown past what the
  // file system takes no longer exists, which ends the loop.
  do {
    base += '1';
  } while (Exists(folder, base + extension));
  return base + extension;
}

}  // namespace undel
