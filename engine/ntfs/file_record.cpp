/*
 * Reads the fixed header of an NTFS file record and decides whether a block read from disk can be
 * used as one. AcceptRecord ties the steps together: ReadRecordHeader copies the fields, and
 * CheckUpdateSequence may test every sector's tail without changing anything. ApplyFixups then
 * writes the saved bytes back into the caller's buffer. The RecordCheck value chooses which tests
 * run before the fix-ups.
 */
#include "engine/ntfs/file_record.h"

#include "engine/bytes.h"

namespace undel::ntfs {
namespace {

constexpr uint32_t kFileSignature = 0x454C4946;  // "FILE"

// Header offsets.
constexpr size_t kSignatureOffset = 0;
constexpr size_t kUpdateSequenceOffsetOffset = 4;
constexpr size_t kFirstAttributeOffset = 20;
constexpr size_t kFlagsOffset = 22;
constexpr size_t kBytesInUseOffset = 24;
constexpr size_t kBytesAllocatedOffset = 28;
constexpr size_t kBaseRecordOffset = 32;
constexpr size_t kRecordNumberOffset = 44;

// Byte offset of the last two bytes of sector `index` (from 1).
size_t SectorTailOffset(uint32_t index, const NtfsGeometry& geometry) {
  // Example: with 512-byte sectors, sector 1 ends at 510 and sector 2 at 1022.
  return size_t{index} * geometry.bytesPerSector - 2;
}

}  // namespace

std::optional<FileRecordHeader> ReadRecordHeader(
    std::span<const std::byte> record) {
  const LeReader reader(record);
  // Every field read below lies inside these 48 bytes; the record number ends exactly at 48.
  if (!reader.Contains(0, kRecordHeaderSize)) return std::nullopt;
  FileRecordHeader header;
  header.signature = *reader.U32(kSignatureOffset);
  header.updateSequenceOffset = *reader.U16(kUpdateSequenceOffsetOffset);
  header.firstAttributeOffset = *reader.U16(kFirstAttributeOffset);
  header.flags = *reader.U16(kFlagsOffset);
  header.bytesInUse = *reader.U32(kBytesInUseOffset);
  header.bytesAllocated = *reader.U32(kBytesAllocatedOffset);
  header.baseRecordReference = *reader.U64(kBaseRecordOffset);
  header.recordNumber = *reader.U32(kRecordNumberOffset);
  return header;
}

bool CheckUpdateSequence(std::span<const std::byte> record,
                         uint16_t arrayOffset, const NtfsGeometry& geometry) {
  const LeReader reader(record);
  // The array's first value is the sequence number; one saved tail per sector follows it.
  const std::optional<uint16_t> sequence = reader.U16(arrayOffset);
  if (!sequence) return false;
  for (uint32_t sector = 1; sector <= geometry.sectorsPerRecord; ++sector) {
    const std::optional<uint16_t> tail =
        reader.U16(SectorTailOffset(sector, geometry));
    if (!tail || *tail != *sequence) return false;
  }
  return true;
}

bool ApplyFixups(std::span<std::byte> record, uint16_t arrayOffset,
                 const NtfsGeometry& geometry) {
  const LeReader reader(record);
  const std::optional<uint16_t> sequence = reader.U16(arrayOffset);
  if (!sequence) return false;
  for (uint32_t sector = 1; sector <= geometry.sectorsPerRecord; ++sector) {
    const size_t tailOffset = SectorTailOffset(sector, geometry);
    const std::optional<uint16_t> tail = reader.U16(tailOffset);
    // Example: an array at 48 with two sectors keeps the sequence at 48 and the saved tails at 50
    // and 52.
    const std::optional<std::span<const std::byte>> saved =
        reader.Slice(size_t{arrayOffset} + 2 * size_t{sector}, 2);
    if (!tail || !saved || *tail != *sequence) return false;
    record[tailOffset] = (*saved)[0];
    record[tailOffset + 1] = (*saved)[1];
  }
  return true;
}

Decoded<FileRecordHeader> AcceptRecord(std::span<std::byte> record,
                                       const NtfsGeometry& geometry,
                                       RecordCheck check) {
  const std::optional<FileRecordHeader> header = ReadRecordHeader(record);
  if (!header) return DecodeResult::Corrupt("record size");
  // Extension records skip the signature and first attribute offset tests.
  if (check != RecordCheck::kExtension) {
    // An unused slot of the $MFT, or a block that is no record at all.
    if (header->signature != kFileSignature) {
      return DecodeResult::NotThisStructure("signature");
    }
    // The attributes start after the update sequence array (one value per
    // sector plus the sequence number itself).
    const uint64_t arrayEnd = uint64_t{header->updateSequenceOffset} +
                              2 * uint64_t{geometry.sectorsPerRecord} + 2;
    if (header->firstAttributeOffset < arrayEnd) {
      return DecodeResult::Corrupt("first attribute offset");
    }
  }
  // For every check kind, the array must start within the first sector.
  if (header->updateSequenceOffset > geometry.bytesPerSector) {
    return DecodeResult::Corrupt("update sequence offset");
  }
  // Only the scan tests all tails before writing; the other kinds rely on ApplyFixups, which may
  // restore some sectors before it fails.
  if (check == RecordCheck::kScan &&
      !CheckUpdateSequence(record, header->updateSequenceOffset, geometry)) {
    return DecodeResult::Corrupt("update sequence");
  }
  switch (check) {
    case RecordCheck::kScan:
      // The allocated size and the first attribute must fit in the bytes actually read.
      if (record.size() < header->bytesAllocated) {
        return DecodeResult::Corrupt("bytes allocated");
      }
      if (record.size() < header->firstAttributeOffset) {
        return DecodeResult::Corrupt("first attribute offset");
      }
      if (header->bytesAllocated < header->bytesInUse) {
        return DecodeResult::Corrupt("bytes in use");
      }
      break;
    case RecordCheck::kSystemFile:
      if (header->bytesAllocated < header->bytesInUse) {
        return DecodeResult::Corrupt("bytes in use");
      }
      break;
    case RecordCheck::kExtension:
      break;
  }
  if (!ApplyFixups(record, header->updateSequenceOffset, geometry)) {
    return DecodeResult::Corrupt("update sequence");
  }
  // An extension's bytes in use is tested only after the fix-ups, against the buffer size rather
  // than bytesAllocated.
  if (check == RecordCheck::kExtension && header->bytesInUse > record.size()) {
    return DecodeResult::Corrupt("bytes in use");
  }
  return *header;
}

}  // namespace undel::ntfs
