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
  // The walk ends after `itemLimit` items.
  Walker(Selection selection, const WalkShare& share, const ItemVisitor& visit,
         uint64_t itemLimit = UINT64_MAX)
      : selection_(selection),
        share_(share),
        visit_(visit),
        itemLimit_(itemLimit) {}

  // Walks the sibling chain that starts at `first`, with everything below
  // each of its nodes, as items directly below the root.
  void WalkChain(const ResultNode* first) {
    const ResultNode* node = first;
    while (counts_.items < itemLimit_) {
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
      const bool opens = node->isDirectory != 0 && node->firstChild != nullptr;
      if (shown) {
        const uint64_t number = counts_.items++;
        if (share_.Holds(number)) {
          Visit(*node, number, pathLength);
        } else if (opens) {
          // Another walk lists the folder; its contents may be ours.
          AppendName(*node, pathLength);
        }
      }
      if (opens) {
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

  // Appends "/" and the node's name to `path_`; returns where the name
  // starts.
  size_t AppendName(const ResultNode& node, size_t folderLength) {
    GetDictionaryName(node.entry, name_.slot());
    if (folderLength != 0) path_.push_back('/');
    const size_t nameStart = path_.size();
    AppendUtf8(name_.view(), path_);
    return nameStart;
  }

  // Appends the node's name to `path_` and hands the item out.
  void Visit(const ResultNode& node, uint64_t number, size_t folderLength) {
    const size_t nameStart = AppendName(node, folderLength);
    const std::string_view path(path_);
    visit_(WalkedItem{&node, number, path, path.substr(nameStart),
                      path.substr(0, folderLength)});
  }

  const Selection selection_;
  const WalkShare share_;
  const ItemVisitor& visit_;
  const uint64_t itemLimit_;
  WalkCounts counts_;
  std::vector<OpenFolder> open_;
  std::string path_;
  bool insideShown_ = true;  // every folder around the current chain is shown
  EngineText name_;
};

}  // namespace

const ResultNode* FirstItem(const ResultNode* root, Selection selection) {
  const ResultNode* first = nullptr;
  if (root == nullptr) return first;
  const ItemVisitor keep = [&](const WalkedItem& item) { first = item.node; };
  Walker walker(selection, WalkShare{}, keep, /*itemLimit=*/1);
  walker.WalkChain(root->firstChild);
  walker.WalkChain(root->nextSibling);
  return first;
}

WalkCounts WalkResults(const ResultNode* root, Selection selection,
                       const ItemVisitor& visit) {
  return WalkResults(root, selection, WalkShare{}, visit);
}

WalkCounts WalkResults(const ResultNode* root, Selection selection,
                       const WalkShare& share, const ItemVisitor& visit) {
  if (root == nullptr) return WalkCounts{};
  Walker walker(selection, share, visit);
  walker.WalkChain(root->firstChild);
  walker.WalkChain(root->nextSibling);
  return walker.counts();
}

}  // namespace undel::cli
