// What the NTFS passes borrow from the scanner that runs them: the volume
// and its geometry, the map of the $MFT, the volume bitmap, the result
// tree, the damage counters and a reporter of progress. The scanner owns
// them all; each pass takes the context for one run.
//
// Used by the scan worker only; the damage counters alone are read by other
// threads while a scan runs.
#ifndef UNDELEX_ENGINE_NTFS_PASS_CONTEXT_H_
#define UNDELEX_ENGINE_NTFS_PASS_CONTEXT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/arena.h"
#include "engine/error_record.h"
#include "engine/ntfs/attribute_list_resolver.h"
#include "engine/ntfs/boot_sector.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/tree.h"
#include "engine/volume_reader.h"

namespace undel::ntfs {

// Live records below this number are the volume's system files; they are
// never listed.
inline constexpr uint64_t kFirstUserRecord = 23;
inline constexpr uint64_t kRootRecord = 5;
inline constexpr uint64_t kBitmapRecord = 6;

// What the passes tell the scanner that runs them: polling points and
// progress. The scanner forwards it to its control block under its lock.
class NtfsPassReporter {
 public:
  virtual ~NtfsPassReporter() = default;
  // Whether a stop was asked for; does not wait. The decoders poll it at
  // every step of their loops.
  virtual bool StopRequested() = 0;
  // A polling point of a pass: waits while the scan is paused and answers
  // whether the pass is to end (a stop, or a source that has gone).
  virtual bool PollPoint() = 0;
  // A pass begins: position 0 of `end`.
  virtual void StartProgress(uint64_t end) = 0;
  virtual void SetProgressPosition(uint64_t position) = 0;
  // A file node was made; `name` becomes the last name found.
  virtual void FileFound(std::u16string_view name) = 0;
  // A folder node was made (the last name found stays).
  virtual void FolderFound() = 0;
};

// What the walks of the $MFT met: records walked, records that could not
// be read, records refused as damaged, and folder loops cut when linking.
struct NtfsDamageCounters {
  std::atomic<uint64_t> recordsRead{0};
  std::atomic<uint64_t> unreadableRecords{0};
  std::atomic<uint64_t> corruptRecords{0};
  std::atomic<uint64_t> loopsCut{0};

  // Counts a record refused as corrupt, by the field whose check failed
  // (null: a field not named).
  void NoteCorrupt(const char* field);
  // The corrupt records so far by field, in the order of the fields' names.
  std::vector<std::pair<std::string, uint64_t>> CorruptFields() const;
  void Reset();

 private:
  mutable std::mutex fieldsMutex_;
  std::map<std::string, uint64_t> corruptByField_;
};

struct NtfsPassContext {
  const NtfsGeometry& geometry;
  const MftMap& mft;
  VolumeReader& volume;
  // What the decoders follow attribute lists with: it reads further
  // records and clusters from the volume.
  AttributeListResolver& attributeLists;
  ErrorRecord& errors;
  ResultTreeStore& results;
  // One bit per cluster, set when in use.
  const std::vector<uint8_t>& volumeBitmap;
  NtfsDamageCounters& damage;
  NtfsPassReporter& reporter;
  // The name the root folder is listed under.
  std::u16string_view rootName;

  // A decoder of this volume's records that takes names and extents from
  // `arena` and ends a decode when a stop is asked for.
  RecordDecoder MakeDecoder(Arena& arena) const;
  // Reads whole records from `sector` on; a failed read is retried record
  // by record, and a record that still cannot be read is zeroed (it then
  // fails the signature test) and counted as unreadable.
  void ReadRecords(uint64_t sector, std::span<std::byte> records) const;
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_PASS_CONTEXT_H_
