// What both deep scans (the Full Scan's free-cluster pass and the
// Unformatting Scan's sweep) share: a run of clusters read in chunks, and
// each record-sized block found there decoded into a deleted node of its
// own, graded by the volume bitmap. Used by the scan worker only.
#ifndef UNDELEX_ENGINE_NTFS_FOUND_BLOCKS_H_
#define UNDELEX_ENGINE_NTFS_FOUND_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/ntfs/pass_context.h"
#include "engine/ntfs/record_decoder.h"

namespace undel::ntfs {

// The deep scans read free space in chunks of at most this many clusters,
// and never more than kMaxChunkBytes at once (a chunk of 5000 clusters of
// 64 KiB would need 320 MiB).
inline constexpr uint64_t kMaxChunkClusters = 5000;
inline constexpr uint64_t kMaxChunkBytes = 32 << 20;

class FoundBlocks {
 public:
  using BlockDecoder =
      std::function<void(uint64_t sector, std::span<std::byte> block)>;

  explicit FoundBlocks(const NtfsPassContext& context) : context_(context) {}

  // A chunk buffer for ScanClusterRun.
  std::vector<std::byte> MakeChunkBuffer() const;
  // The blocks of one run of clusters [start, end), read in chunks, each
  // record-sized block at a whole-record step from the run's start handed
  // to `decode`; the position of the progress moves with the clusters.
  // False on a stop.
  bool ScanClusterRun(uint64_t start, uint64_t end,
                      std::vector<std::byte>& chunk,
                      const BlockDecoder& decode);

  // A zeroed entry as the tree's arena would give it.
  static NtfsEntry ScratchEntry();
  // The free clusters of a found file (resident data counts whole); false
  // when its extents reach past the bitmap.
  bool GradeFoundRecord(NtfsEntry& entry, bool isDirectory) const;
  // A copy of a decoded entry as a new listed, deleted node.
  ResultNode* KeepFoundNode(const NtfsEntry& entry, bool isDirectory);
  // Decodes a found block into a new deleted node; null when the block is
  // no usable record.
  ResultNode* DecodeFoundBlock(RecordDecoder& decoder,
                               std::span<std::byte> record, uint64_t sector);
  // Counts a node found by a deep scan.
  void CountFoundNode(const ResultNode& node);

 private:
  // The volume's clusters that the source holds: all of them, or fewer
  // when the source (an image cut short) ends before the volume does.
  uint64_t SourceClusters() const;

  const NtfsPassContext& context_;
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_FOUND_BLOCKS_H_
