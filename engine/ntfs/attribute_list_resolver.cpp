/*
 * Gathers the pieces of a file that an attribute list spreads over extension records.
 * ReadListContents fetches the list bytes, either from the resident value or cluster by cluster
 * through DecodeRuns. Resolve then walks the parsed entries and maps each wanted record number to
 * a sector through mft_. ReadExtensionRecord loads and accepts that record into buffer_ for the
 * decoder to read. buffer_ is shared by every extension read.
 */
#include "engine/ntfs/attribute_list_resolver.h"

#include <algorithm>

#include "engine/bytes.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/data_runs.h"

namespace undel::ntfs {

DecodeResult AttributeListResolver::Resolve(RecordDecoder& decoder,
                                            std::span<const std::byte> record,
                                            size_t position, ExtentList& list,
                                            NtfsEntry* entry,
                                            const ResultNode* node) {
  errors_.Clear();
  std::vector<std::byte> contents;
  if (const DecodeResult read =
          ReadListContents(decoder, record, position, contents);
      !read) {
    return read;
  }

  // A null node counts as a file, so its unnamed $DATA is collected.
  const bool isFolder = node != nullptr && node->isDirectory;
  // Stays empty when no data or name entry is taken, leaving list.isFolderRecord as it was;
  // otherwise the last entry taken decides it.
  std::optional<bool> lastOutcome;
  // A record holding several pieces of the data is listed once per piece;
  // reading it again would repeat its extents.
  std::vector<uint64_t> recordsReadForData;
  for (const AttributeListEntry& item : ParseAttributeList(contents)) {
    if (decoder.StopRequested()) return kDecodeStopped;
    // Named $DATA entries are alternate streams, not the file's data.
    if (item.type == kData && !isFolder && item.nameLength == 0) {
      // Example: $DATA entries naming records 40, 40 and 41 read record 40 once and record 41
      // once.
      if (std::find(recordsReadForData.begin(), recordsReadForData.end(),
                    item.recordNumber) != recordsReadForData.end()) {
        continue;
      }
      recordsReadForData.push_back(item.recordNumber);
      const std::optional<uint64_t> sector =
          mft_.RecordToSector(item.recordNumber);
      // A reference outside the map ends the resolve as corrupt; extents already added to list
      // stay there.
      if (!sector) return DecodeResult::Corrupt("attribute list reference");
      const DecodeResult read =
          ReadExtensionData(decoder, list, *sector, entry);
      if (!read) return read;
      lastOutcome = true;
    } else if (item.type == kFileName && entry != nullptr) {
      const std::optional<uint64_t> sector =
          mft_.RecordToSector(item.recordNumber);
      if (!sector) return DecodeResult::Corrupt("attribute list reference");
      // A name the extension record cannot give leaves the base record's
      // own $FILE_NAME to be taken by the walk.
      const bool taken =
          ReadExtensionFileName(decoder, *entry, *sector).parsed();
      entry->hasFileName = taken ? 1 : 0;
      lastOutcome = taken;
    }
  }
  if (lastOutcome) list.isFolderRecord = *lastOutcome ? 1 : 0;
  return DecodeResult::Parsed();
}

DecodeResult AttributeListResolver::ReadListContents(
    RecordDecoder& decoder, std::span<const std::byte> record, size_t position,
    std::vector<std::byte>& contents) {
  const Decoded<AttributeHeader> header = ReadAttributeHeader(record, position);
  if (!header) return header.result();
  // A resident list is copied as it stands; the size limit below bounds only the non-resident
  // case.
  if (!header->nonResident) {
    const std::optional<std::span<const std::byte>> value =
        LeReader(record).Slice(position + header->valueOffset,
                               header->valueLength);
    if (!value) return DecodeResult::Corrupt("attribute list length");
    contents.assign(value->begin(), value->end());
    return DecodeResult::Parsed();
  }
  // Tested before any allocation, since realSize becomes the size of contents; 4 << 20 is
  // 4,194,304 bytes.
  if (header->realSize > kLargestAttributeList) {
    return DecodeResult::Corrupt("attribute list length");
  }
  const std::optional<std::span<const std::byte>> runs =
      RunsOf(record, position, *header);
  if (!runs) return DecodeResult::Corrupt("runs offset");
  std::vector<Extent> listRuns;
  bool representable = true;
  // An attribute list is never sparse: a hole in it is damage.
  const DecodeResult decoded = DecodeRuns(
      *runs, header->firstVcn, header->lastVcn, geometry_,
      [&](uint64_t start, uint64_t count) {
        // A hole or a run ScaleRun refuses clears the flag for good, yet every run is still
        // collected and the list is refused only after decoding ends.
        representable = representable && start != kSparseStartCluster &&
                        decoder.ScaleRun(start, count);
        listRuns.push_back(Extent{start, count});
      });
  if (!decoded) return decoded;
  if (!representable) return DecodeResult::Corrupt("attribute list runs");
  // The list is read as one piece: its entries may cross cluster
  // boundaries.
  contents.assign(header->realSize, std::byte{0});
  const uint64_t clusterBytes = geometry_.clusterBytes();
  uint64_t filled = 0;
  for (const Extent& run : listRuns) {
    for (uint64_t cluster = 0;
         cluster < run.clusterCount && filled < contents.size(); ++cluster) {
      if (decoder.StopRequested()) return kDecodeStopped;
      // Example: 4096-byte clusters and a realSize of 5000 read two clusters, keeping 4096 then
      // 904 bytes.
      const uint64_t piece =
          std::min<uint64_t>(clusterBytes, contents.size() - filled);
      std::vector<std::byte> clusterBuffer(clusterBytes);
      // The source reads whole sectors, so a full cluster is read from its first sector and only
      // piece bytes are kept.
      if (!source_.ReadSectors(
              (run.startCluster + cluster) * geometry_.sectorsPerCluster,
              clusterBuffer)) {
        return kDecodeUnreadable;
      }
      std::copy_n(clusterBuffer.begin(), piece, contents.begin() + filled);
      filled += piece;
    }
  }
  // Runs covering fewer bytes than realSize would leave zeros at the tail, so the list is refused.
  if (filled != contents.size()) {
    return DecodeResult::Corrupt("attribute list length");
  }
  return DecodeResult::Parsed();
}

Decoded<FileRecordHeader> AttributeListResolver::ReadExtensionRecord(
    uint64_t sector) {
  buffer_.resize(geometry_.recordBytes());
  if (!source_.ReadSectors(sector, buffer_)) return kDecodeUnreadable;
  return AcceptRecord(buffer_, geometry_, RecordCheck::kExtension);
}

DecodeResult AttributeListResolver::ReadExtensionData(RecordDecoder& decoder,
                                                      ExtentList& list,
                                                      uint64_t sector,
                                                      NtfsEntry* entry) {
  const Decoded<FileRecordHeader> header = ReadExtensionRecord(sector);
  if (!header) return header.result();
  return decoder.DecodeDataAttributes(buffer_, header->firstAttributeOffset,
                                      entry, list, sector);
}

DecodeResult AttributeListResolver::ReadExtensionFileName(
    RecordDecoder& decoder, NtfsEntry& entry, uint64_t sector) {
  const Decoded<FileRecordHeader> header = ReadExtensionRecord(sector);
  if (!header) return header.result();
  return decoder.DecodeExtensionFileName(buffer_, *header, entry);
}

}  // namespace undel::ntfs
