// Feeds a small volume image through the whole first pass of the FAT scan,
// without I/O: the boot sector check, the FAT load, the chain walks and the
// walk of the root directory and its folders, with every decoder of
// directory data on the way (entries, long-name pieces, dates and times,
// short names). The input is the volume: its first 512 bytes are the boot
// sector, and the directory clusters lie where the boot sector says. The
// seeds (fuzz/fat_make_seeds.py) are small valid volumes, so that mutations
// reach the directory data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/fat/allocation_table.h"
#include "engine/fat/boot_sector.h"
#include "engine/fat/directory_walk.h"
#include "engine/fat/sector_source.h"
#include "engine/tree.h"

namespace {

using namespace undel::fat;

class QuietReporter final : public PassReporter {
 public:
  bool StopRequested() override { return false; }
  void StartProgress(uint64_t end) override { end_ = end; }
  void AdvanceProgress(uint64_t units) override {
    position_ += units;
    // The chain walks visit each cluster once; the FAT32 root counts once
    // more.
    if (position_ > 2 * end_) std::abort();
  }
  void FileFound(std::u16string_view) override {}
  void FolderFound() override {}

 private:
  uint64_t position_ = 0;
  uint64_t end_ = 0;
};

// The tree stays consistent: every node's children count matches its list
// and every node hangs below the root within as many levels as there are
// nodes.
void CheckTree(const ResultTree& tree, const ResultNode* root) {
  for (const ResultNode* node = tree.firstCreated; node != nullptr;
       node = node->nextCreated) {
    uint32_t children = 0;
    for (const ResultNode* c = node->firstChild; c != nullptr;
         c = c->nextSibling) {
      if (c->parent != node) std::abort();
      ++children;
    }
    if (children != node->childCount) std::abort();
    uint64_t depth = 0;
    const ResultNode* up = node;
    while (up->parent != nullptr) {
      up = up->parent;
      if (++depth > tree.nodeCount) std::abort();
    }
    if (up != root) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kBootSectorSize) return 0;
  const std::span<const std::byte> image(
      reinterpret_cast<const std::byte*>(data), size);
  const auto geometry = ParseFatBootSector(image.first<kBootSectorSize>());
  if (!geometry) return 0;

  MemorySectorSource source(image);
  ClusterTables tables;
  if (!LoadFat(*geometry, source, tables, [] { return false; })) return 0;

  undel::ResultTreeStore results(kFatEntryKind);
  QuietReporter reporter;
  DirectoryWalk walk(*geometry, tables, results, source, reporter);
  if (walk.WalkRootDirectory(u"ROOT")) walk.WalkRootFolders();
  CheckTree(results.tree(), walk.rootNode());
  return 0;
}
