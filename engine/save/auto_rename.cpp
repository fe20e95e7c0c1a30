#include "engine/save/auto_rename.h"

#include <sys/stat.h>

#include "engine/save/output_path.h"

namespace undel {
namespace {

bool Exists(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// base + suffix within kNameMaxBytes: the base gives way, cut at a
// character boundary; a suffix that leaves no room for any of it stands
// alone, cut the same way.
std::string Fitted(std::string_view base, std::string_view suffix) {
  if (base.size() + suffix.size() <= kNameMaxBytes) {
    return std::string(base).append(suffix);
  }
  if (suffix.size() >= kNameMaxBytes) {
    return std::string(Utf8Prefix(suffix, kNameMaxBytes));
  }
  return std::string(Utf8Prefix(base, kNameMaxBytes - suffix.size()))
      .append(suffix);
}

}  // namespace

std::string ChooseOutputName(const std::string& folder, const std::string& name,
                             bool autoRename) {
  if (!autoRename) return name;
  return ChooseFreeName(name, [&folder](const std::string& candidate) {
    return Exists(folder, candidate);
  });
}

std::string ChooseFreeName(
    const std::string& name,
    const std::function<bool(const std::string&)>& taken) {
  if (!taken(name)) return name;
  const size_t dot = name.rfind('.');
  const std::string_view whole(name);
  const std::string_view base =
      dot == std::string::npos ? whole : whole.substr(0, dot);
  const std::string_view extension =
      dot == std::string::npos ? std::string_view() : whole.substr(dot);
  // Each round puts one more "1" before the extension; a name at the length
  // limit loses the end of its base instead of growing. After as many rounds
  // as a name has bytes the last candidate is used (and replaced).
  std::string ones;
  std::string candidate;
  do {
    ones += '1';
    candidate = Fitted(base, ones + std::string(extension));
  } while (ones.size() < kNameMaxBytes && taken(candidate));
  return candidate;
}

}  // namespace undel
