// The command line's walk over a result tree: which items it shows, the
// paths it gives them, and that a deep tree does not exhaust the stack.
// Trees are built by hand from the shared records; names are read through
// the real library's exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/result_walk.h"
#include "interfaces/undelcore.h"
#include "tests/hand_tree.h"

namespace {

using undel::cli::Selection;
using undel::cli::WalkCounts;
using undel::cli::WalkedItem;
using undel::cli::WalkResults;
using undel::testing::HandTree;

// A tree below one "ROOT" folder, of the hand-made NTFS records.
class WalkTree {
 public:
  // The walk starts here but does not report ROOT itself; items hang below it.
  ResultNode* root() { return root_; }

  // listed=false builds a node the walk skips together with everything below it.
  ResultNode* Folder(ResultNode* parent, std::u16string name,
                     bool deleted = false, bool listed = true) {
    return hand_.Node(std::move(name), true, deleted, parent, 0, listed);
  }
  ResultNode* File(ResultNode* parent, std::u16string name,
                   bool deleted = false, bool listed = true) {
    return hand_.Node(std::move(name), false, deleted, parent, 0, listed);
  }
  // A further top-level node, chained after the last one.
  ResultNode* TopLevel(std::u16string name, bool isDirectory, bool deleted) {
    // A top-level node has no parent, so the walk reaches it only through nextSibling from ROOT.
    // Chaining after the current last node keeps top-level nodes in the order they were added.
    ResultNode* node =
        hand_.Node(std::move(name), isDirectory, deleted, nullptr);
    ResultNode* last = root_;
    while (last->nextSibling != nullptr) last = last->nextSibling;
    HandTree::ChainAfter(last, node);
    return node;
  }

 private:
  HandTree hand_;
  // Members initialise in declaration order, so hand_ must stay declared before root_ for ROOT to
  // be built.
  ResultNode* root_ = hand_.Node(u"ROOT", true, false, nullptr);
};

// Owned copies of each item's path, name and folder, kept so they can be checked after the walk
// returns.
struct Seen {
  std::string path;
  std::string name;
  std::string folder;
};

class CliWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { SetNtfs(1); }  // names are read as NTFS entries

  // Collects items in the order the walk hands them to the callback; counts may be null when a
  // test checks only the items.
  std::vector<Seen> Walk(Selection selection, WalkCounts* counts = nullptr) {
    std::vector<Seen> seen;
    const WalkCounts result =
        WalkResults(tree_.root(), selection, [&](const WalkedItem& item) {
          seen.push_back(Seen{std::string(item.path), std::string(item.name),
                              std::string(item.folder)});
        });
    if (counts != nullptr) *counts = result;
    return seen;
  }

  static std::vector<std::string> Paths(const std::vector<Seen>& seen) {
    std::vector<std::string> paths;
    for (const Seen& one : seen) paths.push_back(one.path);
    return paths;
  }

  // The layout of a typical NTFS result: live and deleted items, a deleted
  // folder, a folder without deleted files, orphans below "$Unknow Folder".
  void BuildTypicalTree() {
    ResultNode* root = tree_.root();
    ResultNode* documents = tree_.Folder(root, u"Documents");
    tree_.File(documents, u"live.txt");
    tree_.File(documents, u"gone.txt", true);
    // Holds only a live file, so the deleted-only walk leaves Music out.
    ResultNode* music = tree_.Folder(root, u"Music");
    tree_.File(music, u"song.mp3");
    ResultNode* old = tree_.Folder(root, u"Old", true);
    tree_.File(old, u"a.txt", true);
    // A deleted folder with no children: shown with everything, yet absent from the deleted-only
    // list, which shows only deleted files and the folders above them.
    tree_.Folder(root, u"Empty deleted", true);
    ResultNode* unknown = tree_.Folder(root, u"$Unknow Folder");
    ResultNode* dir64 = tree_.Folder(unknown, u"Dir64");
    tree_.File(dir64, u"budget.xls", true);
    tree_.File(root, u"Read me.txt");
  }

  WalkTree tree_;
};

// Folders come before their contents, in the order they were added. items counts only the 7 shown,
// while files and folders count all 6 listed files and 6 listed folders below ROOT, shown or not.
TEST_F(CliWalkTest, ShowsDeletedFilesAndTheFoldersLeadingToThem) {
  BuildTypicalTree();
  WalkCounts counts;
  const std::vector<Seen> seen = Walk(Selection::kDeletedOnly, &counts);
  EXPECT_EQ(Paths(seen),
            (std::vector<std::string>{"Documents", "Documents/gone.txt", "Old",
                                      "Old/a.txt", "$Unknow Folder",
                                      "$Unknow Folder/Dir64",
                                      "$Unknow Folder/Dir64/budget.xls"}));
  EXPECT_EQ(counts.items, seen.size());
  EXPECT_EQ(counts.files, 6u);
  EXPECT_EQ(counts.folders, 6u) << "the root is not counted";
  EXPECT_EQ(counts.deletedFiles, 3u);
}

// Every listed node appears once: a folder, then its children in the order they were added, then
// its next sibling.
TEST_F(CliWalkTest, ShowsEveryListedItemWithAll) {
  BuildTypicalTree();
  WalkCounts counts;
  const std::vector<Seen> seen = Walk(Selection::kEverything, &counts);
  EXPECT_EQ(Paths(seen),
            (std::vector<std::string>{
                "Documents", "Documents/live.txt", "Documents/gone.txt",
                "Music", "Music/song.mp3", "Old", "Old/a.txt", "Empty deleted",
                "$Unknow Folder", "$Unknow Folder/Dir64",
                "$Unknow Folder/Dir64/budget.xls", "Read me.txt"}));
  EXPECT_EQ(counts.items, 12u);
  EXPECT_EQ(counts.deletedFiles, 3u);
}

// name is the last path element and folder the path above it, which is empty for items directly
// below ROOT; index 10, budget.xls, is the eleventh item in the list above.
TEST_F(CliWalkTest, GivesNameAndFolderOfEachItem) {
  BuildTypicalTree();
  const std::vector<Seen> seen = Walk(Selection::kEverything);
  ASSERT_EQ(seen.size(), 12u);
  EXPECT_EQ(seen[0].name, "Documents");
  EXPECT_EQ(seen[0].folder, "");
  EXPECT_EQ(seen[10].name, "budget.xls");
  EXPECT_EQ(seen[10].folder, "$Unknow Folder/Dir64");
  EXPECT_EQ(seen[11].name, "Read me.txt");
  EXPECT_EQ(seen[11].folder, "");
}

// The deleted inside.txt sits under the unlisted $Secure, so it is neither shown nor counted; $MFT
// is skipped too. This leaves files 1, folders 0 and deletedFiles 1, all from kept.txt.
TEST_F(CliWalkTest, SkipsUnlistedNodesWithEverythingBelowThem) {
  ResultNode* dropped = tree_.Folder(tree_.root(), u"$Secure", false, false);
  tree_.File(dropped, u"inside.txt", true);
  tree_.File(tree_.root(), u"$MFT", false, false);
  tree_.File(tree_.root(), u"kept.txt", true);
  WalkCounts counts;
  EXPECT_EQ(Paths(Walk(Selection::kEverything, &counts)),
            std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(counts.files, 1u);
  EXPECT_EQ(counts.folders, 0u);
  EXPECT_EQ(counts.deletedFiles, 1u);
}

// Nodes chained after ROOT are listed after everything under ROOT, with paths starting at their
// own name.
TEST_F(CliWalkTest, WalksFurtherTopLevelNodesAsItemsAtTheTop) {
  tree_.File(tree_.root(), u"a.txt", true);
  ResultNode* stray = tree_.TopLevel(u"Stray", true, true);
  // Linked by hand: a top-level folder's child.
  ResultNode child{};
  // The entry's name points into childName, and child and childEntry sit on the stack; all three
  // must outlive the walk, and they last to the end of the test.
  NtfsEntry childEntry{};
  const std::u16string childName = u"b.txt";
  childEntry.longName.units = childName.c_str();
  childEntry.longName.length = static_cast<uint32_t>(childName.size());
  child.isListed = 1;
  child.isDeleted = 1;
  child.entry = &childEntry;
  child.parent = stray;
  stray->firstChild = stray->lastChild = &child;
  stray->hasChildren = 1;
  stray->holdsDeleted = 1;
  stray->childCount = 1;
  // Chained after Stray, so c.txt is walked after Stray's child.
  tree_.TopLevel(u"c.txt", false, true);
  EXPECT_EQ(
      Paths(Walk(Selection::kDeletedOnly)),
      (std::vector<std::string>{"a.txt", "Stray", "Stray/b.txt", "c.txt"}));
}

// 0xD800 is a high surrogate with no low one after it; it becomes U+FFFD in the folder's own path
// and in every path below it.
TEST_F(CliWalkTest, TurnsUnpairedSurrogatesIntoReplacementCharacters) {
  ResultNode* folder =
      tree_.Folder(tree_.root(), std::u16string(u"Caf\u00e9 \xD800"));
  tree_.File(folder, u"\u6587\u4ef6.txt", true);
  EXPECT_EQ(Paths(Walk(Selection::kDeletedOnly)),
            (std::vector<std::string>{"Café \uFFFD", "Café \uFFFD/文件.txt"}));
}

// A ROOT with no children yields no items. A null root is accepted as well: its count is 0, and
// the callback, which would fail the test, must not run.
TEST_F(CliWalkTest, AnEmptyTreeHasNoItems) {
  WalkCounts counts;
  EXPECT_TRUE(Walk(Selection::kEverything, &counts).empty());
  EXPECT_EQ(counts.items, 0u);
  EXPECT_EQ(WalkResults(nullptr, Selection::kEverything,
                        [](const WalkedItem&) { FAIL(); })
                .items,
            0u);
}

// Every one of the 100,000 folders leads to the deleted deep.txt, so the deleted-only walk shows
// them all plus the file: kDepth + 1 items.
TEST_F(CliWalkTest, WalksATreeDeeperThanAnyCallStack) {
  constexpr size_t kDepth = 100'000;
  ResultNode* folder = tree_.root();
  for (size_t i = 0; i < kDepth; ++i) folder = tree_.Folder(folder, u"d");
  tree_.File(folder, u"deep.txt", true);
  size_t items = 0;
  std::string deepest;
  WalkResults(tree_.root(), Selection::kDeletedOnly,
              [&](const WalkedItem& item) {
                ++items;
                if (item.name == "deep.txt") deepest = std::string(item.path);
              });
  EXPECT_EQ(items, kDepth + 1);
  // Each level adds "d/" (two bytes), so the path is 200,000 bytes plus the 8 of deep.txt.
  EXPECT_EQ(deepest.size(), kDepth * 2 + std::string("deep.txt").size());
  EXPECT_TRUE(deepest.starts_with("d/d/d/"));
  EXPECT_TRUE(deepest.ends_with("/d/deep.txt"));
}

}  // namespace
