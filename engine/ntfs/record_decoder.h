// Turns the bytes of one NTFS file record into an entry record: names from
// $FILE_NAME, times from $STANDARD_INFORMATION, data extents from $DATA.
//
// The decoder does no I/O: it reads only the bytes it is handed. A record
// whose attributes continue in other records (an $ATTRIBUTE_LIST) is
// followed by the AttributeListResolver the decoder is given, which reads
// those records and hands their attributes back to this decoder; without
// one, the list is passed over and only the record's own attributes count.
// A decoder belongs to one scan worker and takes names and extents from the
// arena it is given. Not safe for concurrent use.
#ifndef UNDELEX_ENGINE_NTFS_RECORD_DECODER_H_
#define UNDELEX_ENGINE_NTFS_RECORD_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/arena.h"
#include "engine/decode_result.h"
#include "engine/error_record.h"
#include "engine/ntfs/boot_sector.h"
#include "engine/ntfs/file_record.h"
#include "interfaces/records.h"

namespace undel::ntfs {

class AttributeListResolver;

// A decode that a stop request ended says nothing of the bytes; nor does a
// record or cluster that could not be read (the volume reader counts those).
inline constexpr DecodeResult kDecodeStopped =
    DecodeResult::NotThisStructure("stopped");
inline constexpr DecodeResult kDecodeUnreadable =
    DecodeResult::NotThisStructure("unreadable");

class RecordDecoder {
 public:
  // Every decode answers parsed, not this structure, or corrupt with the
  // field that failed (AcceptRecord's fields, or "attribute type",
  // "attribute length", "attribute header", "file name", "file name
  // resident", "file name value offset", "file name length", "runs offset",
  // DecodeRuns' fields, "attribute list length", "attribute list runs",
  // "attribute list reference"). A block without the record signature, a
  // record without a name ("file name": a slot formatted in advance), an
  // extension record met on its own ("base record reference"), a record or
  // cluster that cannot be read ("unreadable") and a stop ("stopped") are
  // not this structure: they say nothing of damage.
  //
  // `stopRequested` is polled at every step of every loop; a stop fails the
  // decode under way. `lists`, when given, follows attribute lists.
  RecordDecoder(const NtfsGeometry& geometry, ErrorRecord& errors, Arena& arena,
                std::function<bool()> stopRequested,
                AttributeListResolver* lists = nullptr);

  // The quick scan's decoder: accepts the record (with the sequence
  // pre-check), sets the node's deleted and folder flags, and walks the
  // attributes into `entry`. Refused when the record is not accepted, the
  // walk fails, or the record has no name (not a file: "file name").
  DecodeResult DecodeFileRecord(uint64_t sector, NtfsEntry& entry,
                                ResultNode& node, std::span<std::byte> record);

  // The deep scans' decoder of a record-sized block found on the volume (the
  // record's in-use flag is not used; the caller lists it as deleted):
  // acceptance and walk as DecodeFileRecord, the folder flag into `node`.
  // A record whose walk never reached an unnamed $DATA (folders, files
  // without one) must carry names that IsValidEntryName accepts: among
  // blocks that merely look like records, a plausible name is what tells a
  // real one (corrupt "file name" when it does not). Not a file when it
  // has no name at all.
  // `fileNameModified`, when given, receives the modification time of the
  // record's $FILE_NAME before the $STANDARD_INFORMATION times replace it.
  DecodeResult DecodeFoundRecord(uint64_t sector, NtfsEntry& entry,
                                 ResultNode& node, std::span<std::byte> record,
                                 uint64_t* fileNameModified = nullptr);

  // The light decoder for the records that follow an $MFT candidate: takes
  // only the names (every $FILE_NAME of the record, the short name standing
  // in for a missing long one). No name is required.
  DecodeResult DecodeCandidateRecord(NtfsEntry& entry,
                                     std::span<std::byte> record);

  // Runs of an older file system whose clusters are `scale` times this
  // volume's are decoded in this volume's clusters. 1 (the default) leaves
  // them as they are.
  void SetClusterScale(uint32_t scale) { clusterScale_ = scale; }
  // Multiplies a run's clusters by the cluster scale (a hole's length
  // only); false when that cannot be represented.
  bool ScaleRun(uint64_t& start, uint64_t& count) const;
  bool StopRequested() const { return stopRequested_(); }

  // The record of a system file such as $MFT or $Bitmap, read from
  // `sector`: accepts it and collects its unnamed data's extents into
  // `list`. `record` is worked on in place.
  DecodeResult DecodeSystemRecord(std::span<std::byte> record, uint64_t sector,
                                  ExtentList& list);

  // The walk over the attributes of an accepted base record, dispatching
  // $ATTRIBUTE_LIST, $FILE_NAME (with an entry) and $DATA.
  // `reachedData`, when given, tells whether the walk went on into the
  // unnamed $DATA (rather than ending at the end marker).
  DecodeResult WalkBaseRecord(std::span<const std::byte> record,
                              const FileRecordHeader& header, uint64_t sector,
                              NtfsEntry* entry, const ResultNode* node,
                              ExtentList& list, bool* reachedData = nullptr);

  // The $FILE_NAME at `position` into the entry: its 64 bytes of times and
  // sizes (sizes already known stay when the attribute's are 0) and its
  // name, long or short by its name space.
  DecodeResult TakeFileName(std::span<const std::byte> record, size_t position,
                            NtfsEntry& entry);
  // Every unnamed $DATA from `position` to the end marker into `list` (and
  // its sizes into the entry, when given); in a base record or in an
  // extension record an attribute list names.
  DecodeResult DecodeDataAttributes(std::span<const std::byte> record,
                                    size_t position, NtfsEntry* entry,
                                    ExtentList& list, uint64_t sector);
  // The names of an accepted extension record: every resident $FILE_NAME
  // in it.
  DecodeResult DecodeExtensionFileName(std::span<const std::byte> record,
                                       const FileRecordHeader& header,
                                       NtfsEntry& entry);

 private:
  // What DecodeFileRecord and DecodeFoundRecord share: the acceptance, an
  // extension record refused, the folder flag and record number, and the
  // walk. `reachedData` as for WalkBaseRecord.
  Decoded<FileRecordHeader> DecodeBaseRecord(uint64_t sector, NtfsEntry& entry,
                                             ResultNode& node,
                                             std::span<std::byte> record,
                                             bool* reachedData);
  // Replaces the entry's four times with those of the record's
  // $STANDARD_INFORMATION.
  void TakeStandardTimes(std::span<const std::byte> record,
                         const FileRecordHeader& header, NtfsEntry& entry);
  // Takes the sizes and the data of one $DATA attribute into the list.
  DecodeResult TakeDataAttribute(std::span<const std::byte> record,
                                 size_t position, NtfsEntry* entry,
                                 ExtentList& list, uint64_t sector);

  const NtfsGeometry& geometry_;
  ErrorRecord& errors_;
  Arena& arena_;
  std::function<bool()> stopRequested_;
  AttributeListResolver* lists_;
  uint32_t clusterScale_ = 1;
};

// The entry's $DATA sizes, kept in the size fields of fileNameInfo.
uint64_t AllocatedSizeOf(const NtfsEntry& entry);
uint64_t DataSizeOf(const NtfsEntry& entry);
void SetAllocatedSize(NtfsEntry& entry, uint64_t size);
void SetDataSize(NtfsEntry& entry, uint64_t size);
// Writes a 64-bit field of the entry's fileNameInfo bytes (little-endian).
void WriteInfoU64(NtfsEntry& entry, size_t offset, uint64_t value);
// The parent record number of the entry's $FILE_NAME (low 48 bits).
uint64_t ParentRecordOf(const NtfsEntry& entry);

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_RECORD_DECODER_H_
