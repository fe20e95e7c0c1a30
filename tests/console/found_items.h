// Where a scan of a fixture image shows the items of its manifest: below
// their folders, or, when a folder above them lost its parent record, below
// "$Unknow Folder/Dir<record>". Shared by the console tests that compare
// the result and search views with the manifests.
#ifndef UNDELEX_TESTS_CONSOLE_FOUND_ITEMS_H_
#define UNDELEX_TESTS_CONSOLE_FOUND_ITEMS_H_

#include <QDateTime>
#include <QString>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/fixtures.h"

namespace undel::testing {

inline std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

inline std::string LastPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The value of a "tag=value" note of `item`; empty when it has none.
inline std::string NoteValue(const ManifestItem& item, const std::string& tag) {
  const size_t at = item.notes.find(tag + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + tag.size() + 1;
  const size_t end = item.notes.find(',', start);
  return item.notes.substr(
      start, end == std::string::npos ? std::string::npos : end - start);
}

// Where the scan puts a manifest item: below its folder, or, when it or a
// folder above it lost its parent record, below "$Unknow Folder/Dir<record>".
inline std::string ShownPath(
    const ManifestItem& item,
    const std::map<std::string, ManifestItem>& byPath) {
  for (std::string at = item.path; !at.empty(); at = ParentOf(at)) {
    const auto found = byPath.find(at);
    if (found == byPath.end() || !found->second.HasNote("orphan")) continue;
    return "$Unknow Folder/Dir" + NoteValue(found->second, "orphan-of") + "/" +
           LastPart(at) + item.path.substr(at.size());
  }
  return item.path;
}

// The manifest's items that a quick scan finds, each at its path in the
// result tree. Items whose record now holds another file are gone.
inline std::vector<ManifestItem> FoundItems(const char* image) {
  std::map<std::string, ManifestItem> byPath;
  for (ManifestItem& item : LoadManifest(image)) {
    byPath.emplace(item.path, std::move(item));
  }
  std::vector<ManifestItem> found;
  for (const auto& [path, item] : byPath) {
    if (item.HasNote("record-reused")) continue;
    ManifestItem shown = item;
    shown.path = ShownPath(item, byPath);
    found.push_back(std::move(shown));
  }
  return found;
}

// The manifest's modification time as the lists write it: NTFS times in
// local time, FAT times as stored.
inline QString ListedTime(const std::string& mtime, bool ntfs) {
  QDateTime time =
      QDateTime::fromString(QString::fromStdString(mtime), Qt::ISODate);
  if (ntfs) {
    time.setTimeSpec(Qt::UTC);
    time = time.toLocalTime();
  }
  return time.toString("yyyy-MM-dd hh:mm:ss");
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_CONSOLE_FOUND_ITEMS_H_
