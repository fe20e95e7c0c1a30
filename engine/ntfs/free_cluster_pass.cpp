#include "engine/ntfs/free_cluster_pass.h"

#include "engine/ntfs/free_runs.h"
#include "engine/tree.h"

namespace undel::ntfs {

bool FreeClusterPass::Run() {
  const uint64_t volumeClusters = context_.geometry.volumeClusters();
  // The quick pass counted records; this pass counts clusters.
  context_.reporter.StartProgress(volumeClusters);
  RecordDecoder decoder = context_.MakeDecoder(context_.results.arena());
  std::vector<std::byte> chunk = blocks_.MakeChunkBuffer();

  bool completed = true;
  FreeRunWalker walker(context_.volumeBitmap, volumeClusters);
  for (std::optional<ClusterRun> run = walker.Next(); run;
       run = walker.Next()) {
    if (!blocks_.ScanClusterRun(
            run->start, run->end, chunk,
            [&](uint64_t sector, std::span<std::byte> block) {
              DecodeFoundRecord(decoder, block, sector);
            })) {
      completed = false;
      break;
    }
  }
  // What was found before a stop is linked too: a stopped scan is cleared
  // afterwards anyway, a failed one keeps its tree.
  const bool linked = LinkFoundRecords();
  context_.reporter.SetProgressPosition(volumeClusters);
  return completed && linked;
}

void FreeClusterPass::DecodeFoundRecord(RecordDecoder& decoder,
                                        std::span<std::byte> record,
                                        uint64_t sector) {
  ResultNode* node = blocks_.DecodeFoundBlock(decoder, record, sector);
  if (node == nullptr) return;
  // Where the record was found, as for every other node: a resident file's
  // one extent points into this record.
  static_cast<NtfsEntry*>(node->entry)->recordPosition = sector;
  blocks_.CountFoundNode(*node);
  linker_.RegisterFoundFolder(node);
}

bool FreeClusterPass::LinkFoundRecords() {
  // The quick pass may have ended before it made the lost-files folder.
  linker_.MakeMissingUnknownFolder();
  for (ResultNode* node = context_.results.First(); node != nullptr;
       node = node->nextCreated) {
    if (context_.reporter.PollPoint()) return false;
    linker_.RelinkNode(node);
  }
  return true;
}

}  // namespace undel::ntfs
