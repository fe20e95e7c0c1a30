// The linking of the $MFT's records into folders, on a tree built by hand:
// the cases a real volume rarely shows (folders whose records name each
// other, a parent record reused by a file, parents that left no record).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/ntfs/attribute.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/record_linker.h"
#include "engine/tree.h"

namespace undel::ntfs {
namespace {

// Never stops and shows nothing: the linking alone is under test.
class SilentReporter final : public NtfsPassReporter {
 public:
  bool StopRequested() override { return false; }
  bool PollPoint() override { return false; }
  void StartProgress(uint64_t) override {}
  void SetProgressPosition(uint64_t) override {}
  void FileFound(std::u16string_view) override {}
  void FolderFound() override {}
};

constexpr uint64_t kRecordCount = 64;

class RecordLinking : public ::testing::Test {
 protected:
  RecordLinking() {
    linker_.Start(kRecordCount);
    root_ = Place(kRootRecord, kRootRecord, u"root", /*isFolder=*/true);
  }

  // A listed node of record `record` whose $FILE_NAME names `parent`, as a
  // walk of the $MFT places it.
  ResultNode* Place(uint64_t record, uint64_t parent, std::u16string_view name,
                    bool isFolder, bool isDeleted = true) {
    ResultNode* node = MakeNode(record, parent, name, isFolder, isDeleted);
    linker_.SetNode(record, node);
    return node;
  }

  ResultNode* MakeNode(uint64_t record, uint64_t parent,
                       std::u16string_view name, bool isFolder,
                       bool isDeleted) {
    NtfsEntry* entry = results_.NewNtfsEntry();
    entry->recordNumber = record;
    entry->longName = results_.NewText(name);
    WriteInfoU64(*entry, kFileNameParentOffset, parent);
    ResultNode* node = results_.NewNode();
    node->entry = entry;
    node->isListed = 1;
    node->isDirectory = isFolder ? 1 : 0;
    node->isDeleted = isDeleted ? 1 : 0;
    return node;
  }

  static std::u16string NameOf(const ResultNode* node) {
    return std::u16string(
        View(static_cast<const NtfsEntry*>(node->entry)->longName));
  }

  // The names from the tree's root down to `node`, joined with '/'.
  static std::u16string PathOf(const ResultNode* node) {
    std::u16string path = NameOf(node);
    for (const ResultNode* up = node->parent; up != nullptr; up = up->parent) {
      path = NameOf(up) + u"/" + path;
    }
    return path;
  }

  void LinkAll() {
    linker_.RootTree();
    ASSERT_TRUE(linker_.LinkParents(reporter_));
  }

  ResultTreeStore results_{kNtfsEntryKind};
  NtfsDamageCounters damage_;
  RecordLinker linker_{results_, damage_};
  SilentReporter reporter_;
  ResultNode* root_ = nullptr;
};

TEST_F(RecordLinking, FileGoesBelowTheFolderItsRecordNames) {
  Place(30, kRootRecord, u"Docs", true);
  const ResultNode* file = Place(31, 30, u"a.txt", false);
  LinkAll();
  EXPECT_EQ(PathOf(file), u"root/Docs/a.txt");
  EXPECT_EQ(damage_.loopsCut.load(), 0u);
}

// Two deleted folders whose records name each other: the loop is cut and
// both stay reachable from the root, through the lost-files folder.
TEST_F(RecordLinking, FoldersNamingEachOtherAreCutIntoALostFolder) {
  const ResultNode* first = Place(30, 31, u"first", true);
  const ResultNode* second = Place(31, 30, u"second", true);
  LinkAll();
  EXPECT_EQ(damage_.loopsCut.load(), 1u);
  EXPECT_EQ(PathOf(second), u"root/$Unknow Folder/Dir30/second");
  EXPECT_EQ(PathOf(first), u"root/$Unknow Folder/Dir30/second/first");
}

// The parent's record now holds a file: the folder was deleted and its
// record reused, so the child goes to a lost folder named after the record.
TEST_F(RecordLinking, ParentRecordReusedByAFileSendsTheChildToALostFolder) {
  Place(35, kRootRecord, u"reused.bin", false, /*isDeleted=*/false);
  const ResultNode* orphan = Place(40, 35, u"orphan.txt", false);
  LinkAll();
  EXPECT_EQ(PathOf(orphan), u"root/$Unknow Folder/Dir35/orphan.txt");
}

// A parent that left no record gets one made-up folder for all its
// children; a folder found later for that record (by a deep scan) takes
// the made-up folder's place, and relinking moves the children below it.
TEST_F(RecordLinking, FoundFolderTakesTheMadeUpFoldersPlace) {
  ResultNode* one = Place(40, 36, u"one.txt", false);
  ResultNode* two = Place(41, 36, u"two.txt", false);
  LinkAll();
  EXPECT_EQ(PathOf(one), u"root/$Unknow Folder/Dir36/one.txt");
  // The tree's records are packed: the pointers are copied out first.
  const ResultNode* oneParent = one->parent;
  const ResultNode* twoParent = two->parent;
  EXPECT_EQ(oneParent, twoParent);

  ResultNode* found = MakeNode(36, kRootRecord, u"Found", true, true);
  linker_.RegisterFoundFolder(found);
  for (ResultNode* node = results_.First(); node != nullptr;
       node = node->nextCreated) {
    linker_.RelinkNode(node);
  }
  EXPECT_EQ(PathOf(one), u"root/Found/one.txt");
  EXPECT_EQ(PathOf(two), u"root/Found/two.txt");
}

// Parent references past the $MFT's records cannot name a record of it.
TEST_F(RecordLinking, ParentPastTheRecordCountGoesToALostFolder) {
  const ResultNode* file = Place(40, kRecordCount + 5, u"far.txt", false);
  LinkAll();
  EXPECT_EQ(PathOf(file), u"root/$Unknow Folder/Dir69/far.txt");
}

}  // namespace
}  // namespace undel::ntfs
