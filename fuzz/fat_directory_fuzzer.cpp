// Feeds a small volume image through both passes of a FAT full scan,
// without I/O: the boot sector check, the FAT load, the chain walks, the
// walk of the root directory and its folders, and the deep pass that reads
// every free cluster as a possible folder cluster (folder starts,
// placeholders, names found later), with every decoder of directory data on
// the way (entries, long-name pieces, dates and times, short names). The input
// is the volume: its first 512 bytes are the boot sector, and the directory
// clusters lie where the boot sector says. The seeds (fuzz/fat_make_seeds.py)
// are small valid volumes, so that mutations reach the directory data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/fat/allocation_table.h"
#include "engine/fat/boot_sector.h"
#include "engine/fat/deep_scan.h"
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

// A placeholder folder that is still not genuine either began a folder or
// holds something: the others were removed again.
void CheckPlaceholders(const ResultTree& tree) {
  for (const ResultNode* node = tree.firstCreated; node != nullptr;
       node = node->nextCreated) {
    if (node->entry == nullptr) std::abort();
    const auto* entry = static_cast<const FatEntry*>(node->entry);
    if (entry->isGenuine == 0 && node->isDirectory == 0) std::abort();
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

  // Reused between inputs: a clear keeps one arena block for the next tree.
  static undel::ResultTreeStore results(kFatEntryKind);
  results.Clear();
  QuietReporter reporter;
  DirectoryWalk walk(*geometry, tables, results, source, reporter);
  const bool firstPass =
      walk.WalkRootDirectory(u"ROOT") && walk.WalkRootFolders();
  CheckTree(results.tree(), walk.rootNode());
  // A boot sector may claim billions of clusters on a few bytes; the deep
  // pass would then spend the run checking clusters it cannot read.
  if (!firstPass || geometry->tableEntries() > 8 * uint64_t{size} + 1024) {
    return 0;
  }
  DeepScan deep(*geometry, tables, results, source, reporter, walk.nodes());
  deep.DeepScanFreeClusters();
  CheckTree(results.tree(), walk.rootNode());
  CheckPlaceholders(results.tree());
  return 0;
}
