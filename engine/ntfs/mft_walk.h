// The walk over the records of an $MFT that both the quick pass (the live
// $MFT) and the Unformatting Scan's rebuild (the $MFT its sweep chose) make:
// the records are read in stretches along the $MFT's extents, each is
// decoded and placed as a node, and a walk that got to the end roots the
// tree for the linking that follows. Used by the scan worker only.
#ifndef UNDELEX_ENGINE_NTFS_MFT_WALK_H_
#define UNDELEX_ENGINE_NTFS_MFT_WALK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/ntfs/pass_context.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/record_linker.h"

namespace undel::ntfs {

// The walk reads the $MFT in stretches of at most this many records, two
// buffers of them (4 MiB each with 1 KiB records): one read while the other
// is decoded.
inline constexpr uint64_t kRecordsPerStretch = 4096;

// How a record of the walk becomes a node: the quick pass's rules, or the
// rebuild's (every listed node deleted when the $MFT is an older file
// system's; counted only when the sweep had not counted it).
struct PlaceRules {
  bool markDeleted = false;
  bool count = true;
};

class MftWalk {
 public:
  // Called for each record with its sector and number.
  using RecordPlacer = std::function<void(uint64_t sector, uint64_t number,
                                          std::span<std::byte> record)>;
  // What a walk that ended early leaves: nothing to link, or (the quick
  // pass) the records read before the source went away, linked and kept.
  enum class IfSourceGone { kLinkNothing, kLinkWhatWasRead };

  MftWalk(const NtfsPassContext& context, RecordLinker& linker)
      : context_(context), linker_(linker) {}

  // Starts the linker's tables and the progress for the $MFT's records and
  // hands each record to `place`. A walk that placed every record (or one
  // that `ifSourceGone` lets keep what it read) ends with the tree rooted
  // and its lost-files folder made: true, the nodes are to be linked.
  // False when the walk ended early (a stop, or with `checkMapping` a
  // record the map cannot place): nothing is to be linked.
  bool Run(bool checkMapping, IfSourceGone ifSourceGone,
           const RecordPlacer& place);

  // Decodes one record and, unless it is no file, a damaged record or a
  // live system file, makes it a listed node of record `recordNumber`,
  // counted as found when `rules` say so.
  void PlaceRecord(RecordDecoder& decoder, uint64_t sector,
                   uint64_t recordNumber, std::span<std::byte> record,
                   PlaceRules rules = {});

 private:
  enum class End { kComplete, kEarly };
  End WalkRecords(bool checkMapping, const RecordPlacer& place);

  const NtfsPassContext& context_;
  RecordLinker& linker_;
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_MFT_WALK_H_
