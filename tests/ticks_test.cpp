#include "engine/ticks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/tree.h"

namespace undel {
namespace {

// root
// ├─ A: a1, a2, a3 (deleted files), live (live file, not eligible)
// ├─ B: b1 (deleted file)
// └─ C: c1 (live file; C holds nothing deleted, so neither is eligible)
class SampleTree {
 public:
  // Nodes are added parents first, because Add looks each parent up by name, and Attach needs the
  // parent to exist before the child can set its folder's flags.
  explicit SampleTree(int32_t kind) : store_(kind) {
    Add("root", nullptr, true, false);
    Add("A", "root", true, false);
    Add("a1", "A", false, true);
    Add("a2", "A", false, true);
    Add("a3", "A", false, true);
    Add("live", "A", false, false);
    Add("B", "root", true, false);
    Add("b1", "B", false, true);
    Add("C", "root", true, false);
    Add("c1", "C", false, false);
  }

  // map::at throws for an unknown name, so a misspelt click fails the test instead of silently
  // adding a node.
  ResultNode* operator[](const std::string& name) { return nodes_.at(name); }
  ResultTreeStore& store() { return store_; }

  // Every tick as "name=tick" in creation order.
  std::string Ticks() const {
    std::string out;
    for (const std::string& name : order_) {
      if (!out.empty()) out += ' ';
      // Walking order_ rather than the map keeps creation order; the map would sort the names,
      // putting the uppercase A, B and C before a1.
      out += name + "=" + std::to_string(nodes_.at(name)->tick);
    }
    return out;
  }

 private:
  void Add(const std::string& name, const char* parent, bool folder,
           bool deleted) {
    ResultNode* node = store_.NewNode();
    node->isDirectory = folder;
    node->isDeleted = deleted;
    node->isListed = 1;
    if (parent != nullptr) store_.Attach(node, nodes_.at(parent));
    nodes_[name] = node;
    order_.push_back(name);
  }

  ResultTreeStore store_;
  std::map<std::string, ResultNode*> nodes_;
  std::vector<std::string> order_;
};

struct Click {
  const char* node;
  int state;  // 0..3 for ClickNtfsNode; -1 for ClickNode
};

struct TickCase {
  const char* name;
  std::vector<Click> clicks;
  const char* expectedNtfs;
  const char* expectedFat;  // nullptr = same as NTFS
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class TickPropagation : public ::testing::TestWithParam<TickCase> {};

void ApplyClicks(SampleTree& tree, const std::vector<Click>& clicks, int32_t kind) {
  const TickRules rules = TickRulesFor(kind);
  for (const Click& click : clicks) {
    // A negative state selects the single-node click, which takes no state; any other value is
    // passed on as the state byte.
    if (click.state < 0) {
      ClickSingleNode(tree[click.node], rules);
    } else {
      ClickTreeNode(tree[click.node], uint8_t(click.state), rules);
    }
  }
}

TEST_P(TickPropagation, Ntfs) {
  SampleTree tree(kNtfsEntryKind);
  ApplyClicks(tree, GetParam().clicks, kNtfsEntryKind);
  EXPECT_EQ(tree.Ticks(), GetParam().expectedNtfs);
}

TEST_P(TickPropagation, Fat) {
  SampleTree tree(kFatEntryKind);
  ApplyClicks(tree, GetParam().clicks, kFatEntryKind);
  // A FAT case left as nullptr reuses the NTFS line, so only the ClickNode cases need two lines.
  const char* expected = GetParam().expectedFat != nullptr
                             ? GetParam().expectedFat
                             : GetParam().expectedNtfs;
  EXPECT_EQ(tree.Ticks(), expected);
}

// For example, toggling A ticks A and a1 to a3 (3) and leaves live at 1, since it is not deleted.
// Root becomes 2 because B is still unticked. Ticking B as well gives root 3 while C stays at 1,
// because C holds nothing deleted and is left out of the comparison.
INSTANTIATE_TEST_SUITE_P(
    Ticks, TickPropagation,
    ::testing::Values(
        TickCase{"NothingClicked", {},
                 "root=1 A=1 a1=1 a2=1 a3=1 live=1 B=1 b1=1 C=1 c1=1"},
        TickCase{"ToggleFolderTicksEligibleFilesAndPartlyTicksRoot",
                 {{"A", 0}},
                 "root=2 A=3 a1=3 a2=3 a3=3 live=1 B=1 b1=1 C=1 c1=1"},
        TickCase{"EveryEligibleChildTickedTicksRoot",
                 {{"A", 0}, {"B", 0}},
                 "root=3 A=3 a1=3 a2=3 a3=3 live=1 B=3 b1=3 C=1 c1=1"},
        TickCase{"UntickOneOfThreeMakesAncestorsPartly",
                 {{"root", 3}, {"a2", 0}},
                 "root=2 A=2 a1=3 a2=1 a3=3 live=1 B=3 b1=3 C=1 c1=1"},
        TickCase{"RetickingTheLastFileTicksAncestorsAgain",
                 {{"root", 3}, {"a2", 0}, {"a2", 0}},
                 "root=3 A=3 a1=3 a2=3 a3=3 live=1 B=3 b1=3 C=1 c1=1"},
        TickCase{"CheckAndUncheckCommands",
                 {{"root", 3}, {"B", 1}},
                 "root=2 A=3 a1=3 a2=3 a3=3 live=1 B=1 b1=1 C=1 c1=1"},
        TickCase{"PartlyStateLeavesSubtreeAndOnlyUpdatesAncestors",
                 {{"a1", 3}, {"A", 2}},
                 "root=2 A=2 a1=3 a2=1 a3=1 live=1 B=1 b1=1 C=1 c1=1"},
        TickCase{"NotEligibleNodeIgnoresClicks",
                 {{"live", 0}, {"C", 3}},
                 "root=1 A=1 a1=1 a2=1 a3=1 live=1 B=1 b1=1 C=1 c1=1"},
        TickCase{"ToggleTwiceRestores",
                 {{"A", 0}, {"A", 0}},
                 "root=1 A=1 a1=1 a2=1 a3=1 live=1 B=1 b1=1 C=1 c1=1"},
        // ClickNode toggles the node only on NTFS, and compares all of the
        // parent's children, eligible or not.
        TickCase{"ClickNodeTogglesOnNtfsOnly",
                 {{"a1", -1}},
                 "root=2 A=2 a1=3 a2=1 a3=1 live=1 B=1 b1=1 C=1 c1=1",
                 "root=1 A=1 a1=1 a2=1 a3=1 live=1 B=1 b1=1 C=1 c1=1"},
        TickCase{"ClickNodeOnOnlyChildCopiesItsTick",
                 {{"b1", -1}},
                 "root=2 A=1 a1=1 a2=1 a3=1 live=1 B=3 b1=3 C=1 c1=1",
                 "root=1 A=1 a1=1 a2=1 a3=1 live=1 B=1 b1=1 C=1 c1=1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace undel
