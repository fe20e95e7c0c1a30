/*
 * Builds the mount's file tree in one pass over the scan results. The result is a flat vector of
 * entries: index 0 is the root, and each folder maps its child names to indices. folderEntries
 * turns each result folder into the entry its contents go into, so a node whose folder got no
 * entry is skipped. Find walks a slash-separated path through those name maps.
 */
#include "cli/mount_tree.h"

#include <unordered_map>

#include "cli/text.h"
#include "display/item_format.h"
#include "engine/save/auto_rename.h"
#include "engine/save/item_times.h"
#include "engine/save/output_path.h"
#include "interfaces/undelcore.h"

namespace undel::cli {

MountTree MountTree::Build(const ResultNode* root, Selection selection,
                           FileSystem fileSystem) {
  MountTree tree;
  tree.entries_.emplace_back();  // the root
  int32_t entryKind = kNtfsEntryKind;
  // The default stays if the engine leaves it; the kind decides how RecordedTimesOf reads each
  // node's times.
  GetTreeEntryKind(&entryKind);
  // Where each folder node's contents go: its entry, or the entry of an
  // earlier folder of the same name that it merges into.
  std::unordered_map<const ResultNode*, size_t> folderEntries;
  WalkResults(root, selection, [&](const WalkedItem& item) {
    const ResultNode& node = *item.node;
    const ResultNode* parentNode = node.parent;
    size_t parent = 0;
    if (parentNode != nullptr && parentNode != root) {
      const auto found = folderEntries.find(parentNode);
      if (found == folderEntries.end()) return;  // below a hidden folder
      parent = found->second;
    }
    EngineText listed;
    GetDictionaryName(node.entry, listed.slot());
    std::string name = SafeName(listed.view());
    // A name that SafeName leaves empty is shown as "_".
    if (name.empty()) name = "_";
    const bool isDirectory = node.isDirectory != 0;
    auto& siblings = tree.entries_[parent].children;
    if (isDirectory) {
      const auto same = siblings.find(name);
      // A folder that meets an existing folder of the same name adds no entry and is not counted;
      // its contents go into the earlier entry. A file of that name does not match, so the folder
      // gets a free name instead.
      if (same != siblings.end() && tree.entries_[same->second].isDirectory) {
        folderEntries[&node] = same->second;
        return;
      }
    }
    // The predicate tests the names taken so far in this folder; if "report.doc" is taken, a new
    // file becomes "report1.doc".
    name = ChooseFreeName(name, [&siblings](const std::string& candidate) {
      return siblings.contains(candidate);
    });
    MountEntry entry;
    entry.node = &node;
    entry.isDirectory = isDirectory;
    // Folders keep size 0.
    if (!isDirectory)
      entry.size = display::ReadItemFacts(node, fileSystem).size;
    const ItemTimes times = RecordedTimesOf(node, entryKind);
    entry.modified = times.modified;
    entry.accessed = times.accessed;
    // The index is the vector's size before the push, so it is the new entry's position.
    const size_t index = tree.entries_.size();
    tree.entries_.push_back(std::move(entry));
    // `siblings` may have moved with the vector.
    tree.entries_[parent].children.emplace(std::move(name), index);
    if (isDirectory) {
      folderEntries[&node] = index;
    } else {
      ++tree.fileCount_;
    }
  });
  return tree;
}

const MountEntry* MountTree::Find(std::string_view path) const {
  size_t current = 0;
  size_t begin = 0;
  while (begin < path.size()) {
    const size_t slash = path.find('/', begin);
    const size_t end = slash == std::string_view::npos ? path.size() : slash;
    const std::string_view part = path.substr(begin, end - begin);
    begin = end + 1;
    // Empty parts are skipped, so "", "/" and "//" give the root and "/a//b/" is found as a then
    // b.
    if (part.empty()) continue;
    const auto& children = entries_[current].children;
    const auto found = children.find(part);
    if (found == children.end()) return nullptr;
    current = found->second;
  }
  return &entries_[current];
}

}  // namespace undel::cli
