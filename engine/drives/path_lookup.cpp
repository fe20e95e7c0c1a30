#include "engine/drives/path_lookup.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace undel::drives {

namespace fs = std::filesystem;

std::optional<struct stat> StatNearestExisting(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  fs::path at = fs::absolute(path, error);
  if (error) return std::nullopt;
  while (true) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) return info;
    // Only a part that is missing (or a file where a folder should be) is
    // stepped over; a folder that cannot be searched answers nothing, since
    // what lies below it may be mounted from elsewhere.
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    if (!at.has_relative_path()) return std::nullopt;
    at = at.parent_path();
  }
}

std::optional<std::string> CanonicalPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return std::nullopt;
  const fs::path canonical = fs::weakly_canonical(absolute, error);
  if (error) return std::nullopt;
  std::string text = canonical.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace undel::drives
