// The Unformatting Scan's first pass: every cluster of the volume is read,
// whatever the bitmap says; every file record found becomes a node, and an
// older $MFT (a record named $MFT followed by the other system files) is
// chosen for the rebuild (MftRebuildPass). Used by the scan worker only.
#ifndef UNDELEX_ENGINE_NTFS_UNFORMAT_SWEEP_H_
#define UNDELEX_ENGINE_NTFS_UNFORMAT_SWEEP_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ntfs/boot_sector.h"
#include "engine/ntfs/found_blocks.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/pass_context.h"
#include "engine/ntfs/record_decoder.h"

namespace undel::ntfs {

// What the sweep leaves for the rebuild.
struct UnformatFindings {
  // An older $MFT found (its entry lives in the tree's arena), with its
  // clusters in this volume's clusters.
  struct MftCandidate {
    NtfsEntry entry{};
    uint32_t clusterScale = 1;
  };
  // A node of the sweep by the sector of its record.
  struct LocationEntry {
    uint64_t location = 0;
    ResultNode* node = nullptr;
    bool unclaimed = false;  // not yet taken over by the rebuild
  };

  bool foundMftCopy = false;
  MftCandidate mftCandidate;
  // The sweep's listed nodes, by location.
  std::vector<LocationEntry> locations;
  // The scale of the clusters of the $MFT the rebuild walks.
  uint32_t rebuildClusterScale = 1;
};

class UnformatSweep {
 public:
  UnformatSweep(const NtfsPassContext& context, UnformatFindings& findings)
      : context_(context), findings_(findings), blocks_(context) {}

  // False on a stop; what was found before is kept in the findings.
  bool Run();

 private:
  void DecodeSweptRecord(RecordDecoder& decoder, std::span<std::byte> record,
                         uint64_t sector);
  // Whether a decoded record named $MFT is the $MFT of an older file
  // system; on success fills the candidate's record span and the scale of
  // its clusters to this volume's.
  bool IsMftCandidate(RecordDecoder& decoder, std::span<const std::byte> record,
                      uint64_t sector, NtfsEntry& entry,
                      uint32_t& clusterScale);
  void BuildLocationTable();

  const NtfsPassContext& context_;
  UnformatFindings& findings_;
  FoundBlocks blocks_;
};

// Makes the older $MFT the sweep chose, when it chose one, the one that
// `mft` maps (and `geometry` places) for the rebuild, and notes the scale
// of its clusters in the findings.
void AdoptChosenMft(UnformatFindings& findings, MftMap& mft,
                    NtfsGeometry& geometry);

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_UNFORMAT_SWEEP_H_
