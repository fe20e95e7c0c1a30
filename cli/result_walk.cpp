#include "cli/result_walk.h"

#include <string>
#include <vector>

#include "cli/text.h"
#include "display/shown_nodes.h"
#include "interfaces/undelcore.h"

namespace undel::cli {
namespace {

// Whether `node` is shown with the given selection: the console's rule.
bool IsSelected(const ResultNode& node, Selection selection) {
  return display::IsShownNode(node, selection == Selection::kDeletedOnly);
}

class Walker {
 public:
  Walker(Selection selection, const ItemVisitor& visit)
      : selection_(selection), visit_(visit) {}

  // Walks the sibling chain that starts at `first`, with everything below
  // each of its nodes, as items directly below the root.
  void WalkChain(const ResultNode* first) {
    const ResultNode* node = first;
    while (true) {
      while (node == nullptr) {
        if (open_.empty()) return;
        const OpenFolder done = open_.back();
        open_.pop_back();
        path_.resize(done.pathLength);
        insideShown_ = done.insideShown;
        node = done.folder->nextSibling;
      }
      if (node->isListed == 0) {
        node = node->nextSibling;
        continue;
      }
      Count(*node);
      const size_t pathLength = path_.size();
      const bool shown = insideShown_ && IsSelected(*node, selection_);
      if (shown) Visit(*node, pathLength);
      if (node->isDirectory != 0 && node->firstChild != nullptr) {
        open_.push_back(OpenFolder{node, pathLength, insideShown_});
        insideShown_ = shown;
        node = node->firstChild;
        continue;
      }
      path_.resize(pathLength);
      node = node->nextSibling;
    }
  }

  const WalkCounts& counts() const { return counts_; }

 private:
  // A folder whose children are being walked.
  struct OpenFolder {
    const ResultNode* folder;
    size_t pathLength;  // length of `path_` before the folder's name
    bool insideShown;   // `insideShown_` outside the folder
  };

  void Count(const ResultNode& node) {
    if (node.isDirectory != 0) {
      ++counts_.folders;
    } else {
      ++counts_.files;
      if (node.isDeleted != 0) ++counts_.deletedFiles;
    }
  }

  // Appends the node's name to `path_` and hands the item out.
  void Visit(const ResultNode& node, size_t folderLength) {
    GetDictionaryName(node.entry, name_.slot());
    if (folderLength != 0) path_.push_back('/');
    const size_t nameStart = path_.size();
    AppendUtf8(name_.view(), path_);
    const std::string_view path(path_);
    ++counts_.items;
    visit_(WalkedItem{&node, path, path.substr(nameStart),
                      path.substr(0, folderLength)});
  }

  const Selection selection_;
  const ItemVisitor& visit_;
  WalkCounts counts_;
  std::vector<OpenFolder> open_;
  std::string path_;
  bool insideShown_ = true;  // every folder around the current chain is shown
  EngineText name_;
};

}  // namespace

WalkCounts WalkResults(const ResultNode* root, Selection selection,
                       const ItemVisitor& visit) {
  if (root == nullptr) return WalkCounts{};
  Walker walker(selection, visit);
  walker.WalkChain(root->firstChild);
  walker.WalkChain(root->nextSibling);
  return walker.counts();
}

}  // namespace undel::cli
