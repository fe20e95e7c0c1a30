// Feeds a small volume image through an exFAT Full Scan without I/O: the
// boot regions, the bitmap, the FAT chains, the walk of the tree with its
// deleted folders, and the sweep of the free clusters. The input is the
// volume; the seeds are the first 3 MiB of the exFAT fixtures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "engine/exfat/exfat_scan.h"
#include "engine/fat/sector_source.h"
#include "engine/tree.h"

namespace {

class QuietReporter final : public undel::fat::PassReporter {
 public:
  bool StopRequested() override { return false; }
  void StartProgress(uint64_t) override {}
  void AdvanceProgress(uint64_t) override {}
  void FileFound(std::u16string_view) override {}
  void FolderFound() override {}
};

// Every node hangs below the root within as many levels as there are nodes.
void CheckTree(const ResultTree& tree) {
  for (const ResultNode* node = tree.firstCreated; node != nullptr;
       node = node->nextCreated) {
    uint64_t depth = 0;
    for (const ResultNode* up = node; up->parent != nullptr; up = up->parent) {
      if (++depth > tree.nodeCount) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace undel;
  fat::MemorySectorSource source(
      std::span(reinterpret_cast<const std::byte*>(data), size));
  std::string refusal;
  const auto choice = exfat::ChooseBootRegion(source, refusal);
  if (!choice) return 0;
  ResultTreeStore results(kExfatEntryKind);
  QuietReporter reporter;
  exfat::ExfatScan scan(choice->geometry, source, results, reporter);
  if (scan.LoadBitmap() && scan.WalkTree(u"ROOT")) {
    scan.SweepFreeClusters();
  }
  CheckTree(results.tree());
  return 0;
}
