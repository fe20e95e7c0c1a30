#include "engine/save/output_path.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "engine/text.h"

namespace undel {
namespace {

// 32-bit FNV-1a: a small, stable hash of a name (not a guard against
// crafted collisions, which the renaming of existing names still catches).
uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

std::string_view Utf8Prefix(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t cut = bytes;
  // Step back over continuation bytes (10xxxxxx) to a lead byte, which is
  // where a character begins.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return text.substr(0, cut);
}

std::string ShortenedName(std::string_view name) {
  if (name.size() <= kNameMaxBytes) return std::string(name);
  std::string_view base = name;
  std::string_view extension;
  const size_t dot = name.rfind('.');
  // A leading dot starts a hidden name rather than an extension.
  if (dot != std::string_view::npos && dot > 0 &&
      name.size() - dot <= kKeptExtensionBytes) {
    base = name.substr(0, dot);
    extension = name.substr(dot);
  }
  char tag[16] = {};
  std::snprintf(tag, sizeof(tag), "~%08x",
                static_cast<unsigned>(NameHash(name)));
  const std::string_view tagText(tag);
  std::string shortened(
      Utf8Prefix(base, kNameMaxBytes - tagText.size() - extension.size()));
  shortened += tagText;
  shortened += extension;
  return shortened;
}

std::string SafeName(std::u16string_view name) {
  std::string safe = ToUtf8(name);
  for (char& c : safe) {
    if (c == '/' || c == '\0') c = '_';
  }
  // "." and ".." would name the folder itself or its parent.
  if (safe == ".") return "_";
  if (safe == "..") return "__";
  return ShortenedName(safe);
}

std::string OutputFolder::Path() const {
  std::string path = target;
  for (const std::string& part : parts) {
    if (path.empty() || path.back() != '/') path += '/';
    path += part;
  }
  return path;
}

OutputFolder OutputFolder::Child(const std::string& safeName) const {
  OutputFolder child = *this;
  if (!safeName.empty()) child.parts.push_back(safeName);
  return child;
}

OutputFolder TargetFolder(std::u16string_view target) {
  OutputFolder folder;
  folder.target = ToUtf8(target);
  if (folder.target.size() > 1 && folder.target.back() == '/') {
    folder.target.pop_back();
  }
  return folder;
}

OutputFolder ListRowFolder(const OutputFolder& target,
                           std::u16string_view rowPath,
                           std::u16string_view rootName) {
  std::u16string_view rest = rowPath;
  if (!rootName.empty() && rest.starts_with(rootName)) {
    rest.remove_prefix(rootName.size());
  } else if (const size_t slash = rest.find(u'/');
             slash != std::u16string_view::npos) {
    rest.remove_prefix(slash);
  }
  while (!rest.empty() && rest.front() == u'/') rest.remove_prefix(1);

  OutputFolder folder = target;
  while (!rest.empty()) {
    const size_t slash = rest.find(u'/');
    const std::u16string_view level = rest.substr(0, slash);
    if (!level.empty()) folder.parts.push_back(SafeName(level));
    if (slash == std::u16string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return folder;
}

int CreateFolderPath(const OutputFolder& folder, bool* made) {
  if (made != nullptr) *made = false;
  if (folder.target.empty()) return ENOENT;
  // A level made means every level below it was missing as well.
  bool madeLevel = false;
  // The target's own levels: an existing level (or one the user may not
  // create but that exists) is passed over.
  for (size_t end = 1; end <= folder.target.size(); ++end) {
    if (end != folder.target.size() && folder.target[end] != '/') continue;
    const std::string level = folder.target.substr(0, end);
    if (::mkdir(level.c_str(), 0755) == 0) {
      madeLevel = true;
    } else if (errno == ENOENT) {
      return ENOENT;
    }
  }
  struct stat status {};
  if (::stat(folder.target.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;

  std::string path = folder.target;
  for (const std::string& part : folder.parts) {
    if (path.back() != '/') path += '/';
    path += part;
    if (::mkdir(path.c_str(), 0755) == 0) {
      madeLevel = true;
      continue;
    }
    if (errno != EEXIST) return errno;
    if (::lstat(path.c_str(), &status) != 0) return errno;
    if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  }
  if (made != nullptr) *made = madeLevel;
  return 0;
}

}  // namespace undel
