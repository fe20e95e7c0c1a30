// Decoding of NTFS data runs (the cluster map of a non-resident attribute).
#ifndef UNDELEX_ENGINE_NTFS_DATA_RUNS_H_
#define UNDELEX_ENGINE_NTFS_DATA_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/decode_result.h"
#include "engine/ntfs/boot_sector.h"
#include "interfaces/records.h"

namespace undel::ntfs {

// Called once per run with its start cluster (kSparseStartCluster for a
// hole) and its cluster count.
using RunSink =
    std::function<void(uint64_t startCluster, uint64_t clusterCount)>;

// Decodes the runs in `runs` (the bytes from the runs' position up to the
// end of the space the attribute gives them, cut at the record's end).
// Each run is a header byte (low nibble: bytes of the length; high nibble:
// bytes of the signed offset from the previous run's start), the length and
// the offset. The runs end at a zero header byte or at four 0xFF bytes.
//
// A run with no offset bytes is a hole (a sparse run): it is reported with
// kSparseStartCluster, and the next run's offset still counts from the last
// run that has clusters. A run whose start cluster lies outside the volume
// ends the runs there, without being reported.
//
// A run that reaches past the volume's last cluster ends them the same way.
//
// Parsed when the clusters of the reported runs add up to the VCN range
// lastVcn - firstVcn + 1. Corrupt, naming the field, on a last VCN below
// firstVcn - 1 ("last VCN", also when the runs do not cover the range), a
// header whose nibbles ask for more than 8 bytes ("run header"), a run that
// does not fit in `runs` or whose VCNs would not fit in a byte offset ("run
// length"), runs without an end ("end marker"), and on runs ended early
// that do not cover the range ("run offset" or "run length" of the run that
// ended them).
DecodeResult DecodeRuns(std::span<const std::byte> runs, uint64_t firstVcn,
                        uint64_t lastVcn, const NtfsGeometry& geometry,
                        const RunSink& sink);

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_DATA_RUNS_H_
