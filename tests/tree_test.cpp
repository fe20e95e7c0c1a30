/*
 * Tests the result tree store: nodes chained in creation order, the sibling and root links that
 * Attach, Detach, Move and RemoveNode keep, and the holdsDeleted flag that folders carry. It also
 * covers extent lists and the display-name fallback. The fixture builds nodes through Add, which
 * marks each one listed before attaching it, since only listed children count towards a parent's
 * flag. The fixture's store is made for the NTFS entry kind; the display-name test builds one
 * store per kind.
 */
#include "engine/tree.h"

#include <gtest/gtest.h>

namespace undel {
namespace {

// The records are byte-packed: their fields are compared through copies,
// never bound to references.
template <typename T>
T Copy(T value) {
  // Taking the argument by value copies the packed field out before EXPECT_EQ binds it to a
  // reference.
  return value;
}

class TreeTest : public ::testing::Test {
 protected:
  ResultNode* Folder(ResultNode* parent) { return Add(parent, true, false); }
  ResultNode* DeletedFile(ResultNode* parent) { return Add(parent, false, true); }
  ResultNode* LiveFile(ResultNode* parent) { return Add(parent, false, false); }

  // A null parent leaves the node unattached; even so, the first node created becomes the first
  // root, as the first test shows.
  ResultNode* Add(ResultNode* parent, bool folder, bool deleted) {
    ResultNode* node = store_.NewNode();
    node->isDirectory = folder;
    node->isDeleted = deleted;
    node->isListed = 1;
    if (parent != nullptr) store_.Attach(node, parent);
    return node;
  }

  ResultTreeStore store_{kNtfsEntryKind};
};

// Neither node is attached: NewNode alone links them into the creation chain and counts them.
TEST_F(TreeTest, NewNodeStartsUntickedAndFirstBecomesRoot) {
  ResultNode* root = store_.NewNode();
  ResultNode* second = store_.NewNode();
  EXPECT_EQ(Copy(root->tick), kUnticked);
  EXPECT_EQ(Copy(store_.tree().firstRoot), root);
  EXPECT_EQ(store_.First(), root);
  EXPECT_EQ(Copy(root->nextCreated), second);
  EXPECT_EQ(Copy(second->prevCreated), root);
  EXPECT_EQ(Copy(store_.tree().nodeCount), 2u);
}

TEST_F(TreeTest, DeletedFileFlagsWholeFolderChain) {
  ResultNode* root = Folder(nullptr);
  ResultNode* a = Folder(root);
  ResultNode* b = Folder(a);
  ResultNode* file = DeletedFile(b);
  EXPECT_TRUE(root->holdsDeleted && a->holdsDeleted && b->holdsDeleted);
  EXPECT_EQ(Copy(b->firstChild), file);
  EXPECT_EQ(Copy(b->childCount), 1u);

  // Detach resets childCount and hasChildren on b and recomputes its flag from the children left,
  // here none.
  store_.Detach(file);
  EXPECT_FALSE(b->holdsDeleted);
  EXPECT_FALSE(b->hasChildren);
  EXPECT_EQ(Copy(b->childCount), 0u);
  // Only the former parent is recomputed; ancestors keep their flag.
  EXPECT_TRUE(a->holdsDeleted);
  EXPECT_TRUE(root->holdsDeleted);
}

TEST_F(TreeTest, DetachKeepsFlagWhileAnotherDeletedChildRemains) {
  ResultNode* root = Folder(nullptr);
  ResultNode* first = DeletedFile(root);
  DeletedFile(root);
  LiveFile(root);
  // Root still holds one listed deleted file, so its recomputed flag stays set; the live sibling
  // alone would not keep it.
  store_.Detach(first);
  EXPECT_TRUE(root->holdsDeleted);
}

// holdsDeleted needs a child that is listed, deleted and not a folder; each child here misses one
// of the three.
TEST_F(TreeTest, UnlistedOrLiveChildrenDoNotFlag) {
  ResultNode* root = Folder(nullptr);
  LiveFile(root);
  ResultNode* hidden = store_.NewNode();
  hidden->isDeleted = 1;  // not listed
  store_.Attach(hidden, root);
  ResultNode* deletedFolder = store_.NewNode();
  deletedFolder->isDirectory = 1;
  deletedFolder->isDeleted = 1;
  deletedFolder->isListed = 1;
  store_.Attach(deletedFolder, root);  // a deleted folder holding nothing
  EXPECT_FALSE(root->holdsDeleted);
}

TEST_F(TreeTest, SiblingLinksFollowAttachOrderAndSurviveMiddleDetach) {
  ResultNode* root = Folder(nullptr);
  ResultNode* a = LiveFile(root);
  ResultNode* b = LiveFile(root);
  ResultNode* c = LiveFile(root);
  store_.Detach(b);
  EXPECT_EQ(Copy(root->firstChild), a);
  EXPECT_EQ(Copy(a->nextSibling), c);
  EXPECT_EQ(Copy(c->prevSibling), a);
  EXPECT_EQ(Copy(root->lastChild), c);
  EXPECT_EQ(Copy(b->parent), nullptr);
  // A reattached node goes to the end of the sibling list, after c, not back to its old place.
  store_.Attach(b, root);
  EXPECT_EQ(Copy(root->lastChild), b);
  EXPECT_EQ(Copy(c->nextSibling), b);
}

TEST_F(TreeTest, MoveReparentsAndIgnoresNullOrSelf) {
  ResultNode* root = Folder(nullptr);
  ResultNode* from = Folder(root);
  ResultNode* to = Folder(root);
  ResultNode* file = DeletedFile(from);
  store_.Move(file, to);
  EXPECT_EQ(Copy(file->parent), to);
  EXPECT_FALSE(from->holdsDeleted);
  EXPECT_TRUE(to->holdsDeleted);
  // A null node, and a folder moved under itself, both leave the tree as it was.
  store_.Move(nullptr, to);
  store_.Move(to, to);
  EXPECT_EQ(Copy(to->parent), root);
}

TEST_F(TreeTest, FreshNodeMovedUnderParentFromNowhere) {
  ResultNode* root = Folder(nullptr);
  ResultNode* orphan = store_.NewNode();
  orphan->isListed = 1;
  orphan->isDeleted = 1;
  // Move also takes a node that was never attached, acting as an Attach.
  store_.Move(orphan, root);
  EXPECT_EQ(Copy(orphan->parent), root);
  EXPECT_TRUE(root->holdsDeleted);
}

TEST_F(TreeTest, SecondTopLevelNodeReachableFromFirstRoot) {
  ResultNode* root = Folder(nullptr);
  ResultNode* other = store_.NewNode();
  // Further top-level nodes are chained as siblings of the first root, with lastRoot tracking the
  // newest.
  store_.Attach(other, nullptr);
  EXPECT_EQ(Copy(store_.tree().firstRoot), root);
  EXPECT_EQ(Copy(root->nextSibling), other);
  EXPECT_EQ(Copy(store_.tree().lastRoot), other);
}

TEST_F(TreeTest, AttachingFirstRootAgainDoesNotLinkItToItself) {
  ResultNode* root = Folder(nullptr);
  // Attaching the first root again must not make it its own next sibling.
  store_.Attach(root, nullptr);
  EXPECT_EQ(Copy(root->nextSibling), nullptr);
  EXPECT_EQ(Copy(store_.tree().lastRoot), root);
}

TEST_F(TreeTest, RemoveNodeUnchainsIt) {
  ResultNode* root = Folder(nullptr);
  ResultNode* a = LiveFile(root);
  ResultNode* b = DeletedFile(root);
  ResultNode* c = LiveFile(root);
  // RemoveNode takes the node out of the count (four to three), the creation chain and the sibling
  // chain. It then recomputes the parent's flag, which clears because b was the only deleted file.
  store_.RemoveNode(b);
  EXPECT_EQ(Copy(store_.tree().nodeCount), 3u);
  EXPECT_EQ(Copy(a->nextCreated), c);
  EXPECT_EQ(Copy(c->prevCreated), a);
  EXPECT_EQ(Copy(a->nextSibling), c);
  EXPECT_FALSE(root->holdsDeleted);
  // Removing the last created node moves lastCreated back to a.
  store_.RemoveNode(c);
  EXPECT_EQ(Copy(store_.tree().lastCreated), a);
}

TEST_F(TreeTest, ClearKeepsEntryKindOnly) {
  Folder(nullptr);
  // Clear drops every node and link, while entryKind survives for the next scan.
  store_.Clear();
  EXPECT_EQ(Copy(store_.tree().nodeCount), 0u);
  EXPECT_EQ(Copy(store_.tree().firstRoot), nullptr);
  EXPECT_EQ(Copy(store_.tree().firstCreated), nullptr);
  EXPECT_EQ(store_.entryKind(), kNtfsEntryKind);
}

TEST_F(TreeTest, ExtentsAppendInOrderWithOrdinals) {
  NtfsEntry* entry = store_.NewNtfsEntry();
  EXPECT_EQ(Copy(entry->isGenuine), 1);
  EXPECT_EQ(Copy(entry->isResident), 1);
  // The extents get startCluster 100, 200 and 300, so the walk below can check ordinal n against
  // 100 times n.
  for (uint64_t i = 0; i < 3; ++i) {
    Extent* extent = store_.AppendExtent(entry->extents);
    extent->startCluster = 100 * (i + 1);
    EXPECT_EQ(Copy(entry->extents.lastAdded), extent);
  }
  EXPECT_EQ(Copy(entry->extents.extentCount), 3u);
  uint64_t ordinal = 1;
  // Ordinals count from 1 in append order.
  for (ExtentItem* item = entry->extents.firstExtent; item; item = item->next) {
    EXPECT_EQ(Copy(item->ordinal), ordinal);
    EXPECT_EQ(Copy(item->extent->startCluster), 100 * ordinal);
    ++ordinal;
  }
  ClearExtentList(entry->extents);
  EXPECT_EQ(Copy(entry->extents.extentCount), 0u);
  EXPECT_EQ(Copy(entry->extents.firstExtent), nullptr);
}

struct NameCase {
  const char* name;
  const char16_t* longName;
  const char16_t* shortName;
  const char16_t* shown;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class DisplayNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayNameTest, FallsBackFromLongToShortToUnknownFolder) {
  for (int32_t kind : {kNtfsEntryKind, kFatEntryKind}) {
    ResultTreeStore store(kind);
    // Each kind gets its own store, and the names are made as that store's text before being set
    // on the kind's entry record.
    OwnedText longName = store.NewText(GetParam().longName);
    OwnedText shortName = store.NewText(GetParam().shortName);
    void* entry;
    if (kind == kNtfsEntryKind) {
      NtfsEntry* ntfs = store.NewNtfsEntry();
      ntfs->longName = longName;
      ntfs->shortName = shortName;
      entry = ntfs;
    } else {
      FatEntry* fat = store.NewFatEntry();
      fat->longName = longName;
      fat->shortName = shortName;
      entry = fat;
    }
    // DisplayName takes the untyped entry together with the kind, and the kind decides which
    // record layout it reads.
    EXPECT_EQ(DisplayName(entry, kind), GetParam().shown);
  }
}

// An empty long name falls back to the short one; with both empty, the fixed folder text in the
// last case is shown.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameTest,
    ::testing::Values(
        NameCase{"LongName", u"Long name.txt", u"LONGNA~1.TXT", u"Long name.txt"},
        NameCase{"ShortName", u"", u"LONGNA~1.TXT", u"LONGNA~1.TXT"},
        NameCase{"NoName", u"", u"", u"$Unknow Folder"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace undel
