// Follows a record's $ATTRIBUTE_LIST to the records that hold the rest of
// its attributes: reads the list (from the record, or from its clusters
// when non-resident), then the extension records it names, and hands their
// $DATA and $FILE_NAME attributes to the decoder of the base record.
//
// The one part of record decoding that reads: the list's clusters and the
// extension records come through the record source (the volume for a scan,
// memory for the fuzzers and byte-level tests), and record numbers become
// sectors through the $MFT's map. Belongs to one scan worker; not safe for
// concurrent use.
#ifndef UNDELEX_ENGINE_NTFS_ATTRIBUTE_LIST_RESOLVER_H_
#define UNDELEX_ENGINE_NTFS_ATTRIBUTE_LIST_RESOLVER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/decode_result.h"
#include "engine/error_record.h"
#include "engine/ntfs/boot_sector.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/record_source.h"
#include "interfaces/records.h"

namespace undel::ntfs {

// Attribute lists are a few kilobytes; Windows keeps them below 256 KiB.
// A list claiming more than this is damaged and is not read.
inline constexpr uint64_t kLargestAttributeList = 4 << 20;

class AttributeListResolver {
 public:
  AttributeListResolver(const NtfsGeometry& geometry, RecordSource& source,
                        const MftMap& mft, ErrorRecord& errors)
      : geometry_(geometry), source_(source), mft_(mft), errors_(errors) {}
  AttributeListResolver(const AttributeListResolver&) = delete;
  AttributeListResolver& operator=(const AttributeListResolver&) = delete;

  // Resolves the $ATTRIBUTE_LIST at `position` of `record` for `decoder`:
  // the unnamed $DATA of every extension record it names goes into `list`
  // (each record read once), and, with an entry, the $FILE_NAME an
  // extension record holds into `entry` (hasFileName tells whether one was
  // taken). A folder's data is not collected. The kind of the last piece
  // taken (data, or a name) leaves list.isFolderRecord 0 or 1, so that the
  // walk of the base record goes on accordingly. Corrupt as
  // "attribute list length", "attribute list runs", "attribute list
  // reference" or a field of the attributes read; "unreadable" and
  // "stopped" are not this structure.
  DecodeResult Resolve(RecordDecoder& decoder,
                       std::span<const std::byte> record, size_t position,
                       ExtentList& list, NtfsEntry* entry,
                       const ResultNode* node);

 private:
  // The bytes of the list, from the record or read from its clusters.
  DecodeResult ReadListContents(RecordDecoder& decoder,
                                std::span<const std::byte> record,
                                size_t position,
                                std::vector<std::byte>& contents);
  // Reads one record at `sector` into `buffer_` and accepts it as a record
  // reached through an attribute list. A record that cannot be read is
  // refused as not a record.
  Decoded<FileRecordHeader> ReadExtensionRecord(uint64_t sector);
  DecodeResult ReadExtensionData(RecordDecoder& decoder, ExtentList& list,
                                 uint64_t sector, NtfsEntry* entry);
  DecodeResult ReadExtensionFileName(RecordDecoder& decoder, NtfsEntry& entry,
                                     uint64_t sector);

  const NtfsGeometry& geometry_;
  RecordSource& source_;
  const MftMap& mft_;
  ErrorRecord& errors_;
  std::vector<std::byte> buffer_;  // one record read from the source
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_ATTRIBUTE_LIST_RESOLVER_H_
