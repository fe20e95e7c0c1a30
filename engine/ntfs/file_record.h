// The NTFS file record header, its acceptance checks and the update
// sequence fix-ups.
//
// A file record is read as `recordBytes` bytes (bytes per sector × sectors
// per record). The last two bytes of each of its sectors were replaced by
// the update sequence number when it was written; the fix-ups put the saved
// bytes back and detect a record torn between sectors.
#ifndef UNDELEX_ENGINE_NTFS_FILE_RECORD_H_
#define UNDELEX_ENGINE_NTFS_FILE_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/decode_result.h"
#include "engine/ntfs/boot_sector.h"

namespace undel::ntfs {

inline constexpr size_t kRecordHeaderSize = 48;
inline constexpr uint16_t kRecordInUse = 0x0001;
inline constexpr uint16_t kRecordIsDirectory = 0x0002;

struct FileRecordHeader {
  uint32_t signature = 0;
  uint16_t updateSequenceOffset = 0;
  uint16_t firstAttributeOffset = 0;
  uint16_t flags = 0;
  uint32_t bytesInUse = 0;
  uint32_t bytesAllocated = 0;
  // Non-zero in an extension record: the record whose attributes it holds.
  uint64_t baseRecordReference = 0;
  uint32_t recordNumber = 0;

  bool inUse() const { return (flags & kRecordInUse) != 0; }
  bool isDirectory() const { return (flags & kRecordIsDirectory) != 0; }
};

// The header fields; nullopt when the bytes are shorter than a header.
std::optional<FileRecordHeader> ReadRecordHeader(
    std::span<const std::byte> record);

// True when the last two bytes of each of the record's sectors hold the
// update sequence number (the first value of the array at `arrayOffset`).
bool CheckUpdateSequence(std::span<const std::byte> record,
                         uint16_t arrayOffset, const NtfsGeometry& geometry);

// Restores the last two bytes of each sector from the update sequence
// array. False at the first sector whose bytes do not match the sequence
// number (the sectors before it are already restored) or when the array
// does not fit in the record.
bool ApplyFixups(std::span<std::byte> record, uint16_t arrayOffset,
                 const NtfsGeometry& geometry);

// How strictly a record is accepted.
enum class RecordCheck {
  // The quick scan: signature, attribute offset past the update sequence
  // array, array in the first sector with a matching sequence, sizes
  // consistent, fix-ups.
  kScan,
  // The $MFT's and $Bitmap's own records: as kScan without the sequence
  // pre-check, and of the size tests only allocated >= in use.
  kSystemFile,
  // A record reached through an attribute list: no signature test; array in
  // the first sector, fix-ups, bytes in use within the record.
  kExtension,
};

// Runs the acceptance checks and the fix-ups on a record read from disk.
// On success the record's sectors are restored and its header returned.
// A block without the "FILE" signature is not a record ("signature"); a
// record that fails a later check is corrupt, naming the field: "record
// size", "first attribute offset", "update sequence offset", "update
// sequence" (a torn record), "bytes allocated" or "bytes in use".
Decoded<FileRecordHeader> AcceptRecord(std::span<std::byte> record,
                                       const NtfsGeometry& geometry,
                                       RecordCheck check);

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_FILE_RECORD_H_
