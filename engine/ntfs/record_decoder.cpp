#include "engine/ntfs/record_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "engine/bytes.h"
#include "engine/entry_name.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/attribute_list_resolver.h"
#include "engine/ntfs/data_runs.h"
#include "engine/tree.h"

namespace undel::ntfs {
namespace {

// The entry's compressionUnitShift for a non-resident attribute: 0 when its
// flags name no compression. A compressed attribute without a unit is
// damaged; it gets a shift that no save accepts, so its clusters are never
// passed off as its data.
uint8_t CompressionUnitShiftOf(const AttributeHeader& header) {
  if ((header.flags & kAttributeCompressionMask) == 0) return 0;
  return header.compressionUnit == 0 ? UINT8_MAX : header.compressionUnit;
}

// A name of UTF-16LE bytes as a text of the tree, decoded straight into the
// arena: every record has a name or two, and a string in between would be
// an allocation and a copy each.
OwnedText NewTextFromLe(Arena& arena, std::span<const std::byte> bytes) {
  const size_t length = bytes.size() / 2;
  if (length >= UINT32_MAX) throw std::bad_alloc();
  char16_t* units = arena.NewArray<char16_t>(length + 1);
  const LeReader reader(bytes);
  for (size_t i = 0; i < length; ++i) {
    units[i] = static_cast<char16_t>(*reader.U16(2 * i));
  }
  return OwnedText{units, static_cast<uint32_t>(length)};
}

uint64_t ReadInfoU64(const NtfsEntry& entry, size_t offset) {
  uint8_t info[kFileNameInfoSize];
  std::memcpy(info, entry.fileNameInfo, sizeof(info));
  return *LeReader(std::as_bytes(std::span(info))).U64(offset);
}

}  // namespace

uint64_t AllocatedSizeOf(const NtfsEntry& entry) {
  return ReadInfoU64(entry, kFileNameAllocatedSizeOffset);
}
uint64_t DataSizeOf(const NtfsEntry& entry) {
  return ReadInfoU64(entry, kFileNameRealSizeOffset);
}
void SetAllocatedSize(NtfsEntry& entry, uint64_t size) {
  WriteInfoU64(entry, kFileNameAllocatedSizeOffset, size);
}
void SetDataSize(NtfsEntry& entry, uint64_t size) {
  WriteInfoU64(entry, kFileNameRealSizeOffset, size);
}
uint64_t ParentRecordOf(const NtfsEntry& entry) {
  return ReadInfoU64(entry, kFileNameParentOffset) & kRecordNumberMask;
}
void WriteInfoU64(NtfsEntry& entry, size_t offset, uint64_t value) {
  for (size_t i = 0; i < 8; ++i) {
    entry.fileNameInfo[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

RecordDecoder::RecordDecoder(const NtfsGeometry& geometry, ErrorRecord& errors,
                             Arena& arena, std::function<bool()> stopRequested,
                             AttributeListResolver* lists)
    : geometry_(geometry),
      errors_(errors),
      arena_(arena),
      stopRequested_(std::move(stopRequested)),
      lists_(lists) {}

Decoded<FileRecordHeader> RecordDecoder::DecodeBaseRecord(
    uint64_t sector, NtfsEntry& entry, ResultNode& node,
    std::span<std::byte> record, bool* reachedData) {
  errors_.Clear();
  // The sequence pre-check and the fix-ups reject the same torn records
  // in the $MFT and outside it: the scan's acceptance serves both.
  const Decoded<FileRecordHeader> header =
      AcceptRecord(record, geometry_, RecordCheck::kScan);
  if (!header) return header;
  // An extension record holds overflow attributes of another file, which is
  // decoded from its base record; on its own it would show that file a
  // second time, without its data.
  if ((header->baseRecordReference & kRecordNumberMask) != 0) {
    return DecodeResult::NotThisStructure("base record reference");
  }
  node.isDirectory = header->isDirectory() ? 1 : 0;
  if (header->isDirectory()) entry.extents.isFolderRecord = 1;
  entry.recordNumber = header->recordNumber;
  const DecodeResult walked = WalkBaseRecord(record, *header, sector, &entry,
                                             &node, entry.extents, reachedData);
  if (!walked) return walked;
  return header;
}

DecodeResult RecordDecoder::DecodeFileRecord(uint64_t sector, NtfsEntry& entry,
                                             ResultNode& node,
                                             std::span<std::byte> record) {
  const Decoded<FileRecordHeader> header =
      DecodeBaseRecord(sector, entry, node, record, nullptr);
  if (!header) return header.result();
  node.isDeleted = header->inUse() ? 0 : 1;
  // A slot formatted in advance, or a reserved record, holds no name: no
  // file, and no damage either.
  if (entry.longName.length == 0 && entry.shortName.length == 0) {
    return DecodeResult::NotThisStructure("file name");
  }
  if (entry.longName.length == 0) entry.longName = entry.shortName;
  TakeStandardTimes(record, *header, entry);
  return DecodeResult::Parsed();
}

void RecordDecoder::TakeStandardTimes(std::span<const std::byte> record,
                                      const FileRecordHeader& header,
                                      NtfsEntry& entry) {
  // $FILE_NAME times change only when the name does; the times a user knows
  // (a document last saved in March) are those of $STANDARD_INFORMATION,
  // the first attribute of every base record. They replace the four times
  // of the entry's $FILE_NAME bytes when the record has them.
  constexpr size_t kStandardTimesSize = 32;
  const LeReader reader(record);
  size_t position = header.firstAttributeOffset;
  const std::optional<uint32_t> type = reader.U32(position);
  const std::optional<uint32_t> length = reader.U32(position + 4);
  const std::optional<uint8_t> nonResident = reader.U8(position + 8);
  const std::optional<uint16_t> valueOffset = reader.U16(position + 20);
  const std::optional<uint32_t> valueLength = reader.U32(position + 16);
  if (!type || *type != kStandardInformation || !length || !nonResident ||
      *nonResident != 0 || !valueOffset || !valueLength ||
      *valueLength < kStandardTimesSize || *valueOffset > *length) {
    return;
  }
  const std::optional<std::span<const std::byte>> times =
      reader.Slice(position + *valueOffset, kStandardTimesSize);
  if (!times) return;
  std::memcpy(entry.fileNameInfo + kFileNameCreatedOffset, times->data(),
              kStandardTimesSize);
}

bool RecordDecoder::ScaleRun(uint64_t& start, uint64_t& count) const {
  if (clusterScale_ == 1) return true;
  if (__builtin_mul_overflow(count, clusterScale_, &count)) return false;
  // A hole stays a hole, only longer; a run must still read as a run.
  if (start == kSparseStartCluster) return true;
  return !__builtin_mul_overflow(start, clusterScale_, &start) &&
         start < kResidentExtentFlag;
}

DecodeResult RecordDecoder::DecodeFoundRecord(uint64_t sector, NtfsEntry& entry,
                                              ResultNode& node,
                                              std::span<std::byte> record,
                                              uint64_t* fileNameModified) {
  bool reachedData = false;
  const Decoded<FileRecordHeader> header =
      DecodeBaseRecord(sector, entry, node, record, &reachedData);
  if (!header) return header.result();
  if (!reachedData && (!IsValidEntryName(View(entry.longName)) ||
                       !IsValidEntryName(View(entry.shortName)))) {
    return DecodeResult::Corrupt("file name");
  }
  // A slot formatted in advance, or a reserved record, holds no name: no
  // file, and no damage either.
  if (entry.longName.length == 0 && entry.shortName.length == 0) {
    return DecodeResult::NotThisStructure("file name");
  }
  if (entry.longName.length == 0) entry.longName = entry.shortName;
  if (fileNameModified != nullptr) {
    *fileNameModified = ReadInfoU64(entry, kFileNameModifiedOffset);
  }
  TakeStandardTimes(record, *header, entry);
  return DecodeResult::Parsed();
}

DecodeResult RecordDecoder::DecodeCandidateRecord(NtfsEntry& entry,
                                                  std::span<std::byte> record) {
  entry.longName = {};
  entry.shortName = {};
  const Decoded<FileRecordHeader> header =
      AcceptRecord(record, geometry_, RecordCheck::kScan);
  if (!header) return header.result();
  if (header->bytesInUse < header->firstAttributeOffset) {
    return DecodeResult::Corrupt("bytes in use");
  }
  size_t position = header->firstAttributeOffset;
  while (true) {
    if (stopRequested_()) return kDecodeStopped;
    const std::optional<uint32_t> type = AttributeTypeAt(record, position);
    if (!type) return DecodeResult::Corrupt("attribute type");
    if (EndsAttributes(*type)) break;
    const std::optional<uint32_t> length = LeReader(record).U32(position + 4);
    if (!length || *length == 0) {
      return DecodeResult::Corrupt("attribute length");
    }
    if (*type == kFileName) {
      const DecodeResult taken = TakeFileName(record, position, entry);
      if (!taken) return taken;
    }
    position += *length;
  }
  if (entry.longName.length == 0) entry.longName = entry.shortName;
  return DecodeResult::Parsed();
}

DecodeResult RecordDecoder::DecodeSystemRecord(std::span<std::byte> record,
                                               uint64_t sector,
                                               ExtentList& list) {
  const Decoded<FileRecordHeader> header =
      AcceptRecord(record, geometry_, RecordCheck::kSystemFile);
  if (!header) return header.result();
  return WalkBaseRecord(record, *header, sector, nullptr, nullptr, list);
}

DecodeResult RecordDecoder::WalkBaseRecord(std::span<const std::byte> record,
                                           const FileRecordHeader& header,
                                           uint64_t sector, NtfsEntry* entry,
                                           const ResultNode* node,
                                           ExtentList& list,
                                           bool* reachedData) {
  if (reachedData != nullptr) *reachedData = false;
  if (header.bytesInUse < header.firstAttributeOffset) {
    return DecodeResult::Corrupt("bytes in use");
  }
  size_t position = header.firstAttributeOffset;
  while (true) {
    if (stopRequested_()) return kDecodeStopped;
    const std::optional<uint32_t> type = AttributeTypeAt(record, position);
    if (!type) return DecodeResult::Corrupt("attribute type");
    if (EndsAttributes(*type)) return DecodeResult::Parsed();
    const std::optional<uint32_t> length = LeReader(record).U32(position + 4);
    // A zero length would hold the walk in place.
    if (!length || *length == 0) {
      return DecodeResult::Corrupt("attribute length");
    }
    switch (*type) {
      case kAttributeList:
        // Without a resolver only the record's own attributes count.
        if (lists_ == nullptr) break;
        if (const DecodeResult read =
                lists_->Resolve(*this, record, position, list, entry, node);
            !read) {
          return read;
        }
        break;
      case kFileName:
        if (entry != nullptr && !entry->hasFileName) {
          const DecodeResult taken = TakeFileName(record, position, *entry);
          if (!taken) return taken;
        }
        break;
      case kData:
        // Folders, and files whose runs came through an attribute list,
        // have their data already (or none to collect).
        if (!list.isFolderRecord) {
          if (reachedData != nullptr) *reachedData = true;
          return DecodeDataAttributes(record, position, entry, list, sector);
        }
        break;
      default:
        break;
    }
    position += *length;
  }
}

DecodeResult RecordDecoder::TakeFileName(std::span<const std::byte> record,
                                         size_t position, NtfsEntry& entry) {
  const Decoded<AttributeHeader> header = ReadAttributeHeader(record, position);
  if (!header) return header.result();
  // $FILE_NAME is always resident.
  if (header->nonResident) return DecodeResult::Corrupt("file name resident");
  const LeReader reader(record);
  const size_t valuePosition = position + header->valueOffset;
  // The first 64 bytes of the value are kept whole; they must lie in the
  // record before they are copied.
  const std::optional<std::span<const std::byte>> info =
      reader.Slice(valuePosition, kFileNameInfoSize);
  if (!info) return DecodeResult::Corrupt("file name value offset");

  const uint64_t allocatedBefore = AllocatedSizeOf(entry);
  const uint64_t dataBefore = DataSizeOf(entry);
  std::memcpy(entry.fileNameInfo, info->data(), kFileNameInfoSize);
  if (AllocatedSizeOf(entry) == 0) SetAllocatedSize(entry, allocatedBefore);
  if (DataSizeOf(entry) == 0) SetDataSize(entry, dataBefore);

  const std::optional<uint8_t> nameLength =
      reader.U8(valuePosition + kFileNameLengthOffset);
  const std::optional<uint8_t> nameSpace =
      reader.U8(valuePosition + kFileNameSpaceOffset);
  if (!nameLength || !nameSpace) {
    return DecodeResult::Corrupt("file name value offset");
  }
  entry.nameLength = *nameLength;
  entry.nameSpace = *nameSpace;
  const std::optional<std::span<const std::byte>> name = reader.Slice(
      valuePosition + kFileNameNameOffset, size_t{*nameLength} * 2);
  if (!name) return DecodeResult::Corrupt("file name length");
  const OwnedText text = NewTextFromLe(arena_, *name);
  if (*nameSpace == kDos || *nameSpace == kWin32AndDos) {
    entry.shortName = text;
  } else {
    entry.longName = text;
  }
  return DecodeResult::Parsed();
}

DecodeResult RecordDecoder::TakeDataAttribute(std::span<const std::byte> record,
                                              size_t position, NtfsEntry* entry,
                                              ExtentList& list,
                                              uint64_t sector) {
  const Decoded<AttributeHeader> header = ReadAttributeHeader(record, position);
  if (!header) return header.result();
  const uint64_t size =
      header->nonResident ? header->realSize : header->valueLength;
  const uint64_t second = header->nonResident
                              ? header->allocatedSize
                              : position + uint64_t{header->valueOffset};
  if (entry != nullptr) {
    // Sizes from $FILE_NAME, read before, stay.
    if (DataSizeOf(*entry) == 0 && size != 0) SetDataSize(*entry, size);
    if (AllocatedSizeOf(*entry) == 0 && second != 0) {
      SetAllocatedSize(*entry, second);
    }
  }
  if (header->nonResident) {
    if (entry != nullptr) {
      entry->isResident = 0;
      // The sizes and the compression unit hold in the attribute that maps
      // the data from its start; the later pieces leave them 0.
      if (header->firstVcn == 0) {
        entry->initializedSize = header->initializedSize;
        entry->compressionUnitShift = CompressionUnitShiftOf(*header);
        // A unit counts the older file system's clusters; in this volume's
        // clusters (a power of two times smaller) it has more of them.
        if (entry->compressionUnitShift != 0 && clusterScale_ != 1) {
          const unsigned shift =
              entry->compressionUnitShift + std::countr_zero(clusterScale_);
          entry->compressionUnitShift =
              std::has_single_bit(clusterScale_) && shift < UINT8_MAX
                  ? static_cast<uint8_t>(shift)
                  : UINT8_MAX;
        }
      }
    }
    const std::optional<std::span<const std::byte>> runs =
        RunsOf(record, position, *header);
    if (!runs) return DecodeResult::Corrupt("runs offset");
    bool representable = true;
    const DecodeResult decoded =
        DecodeRuns(*runs, header->firstVcn, header->lastVcn, geometry_,
                   [&](uint64_t start, uint64_t count) {
                     if (!ScaleRun(start, count)) {
                       representable = false;
                       return;
                     }
                     Extent* extent = AppendExtent(arena_, list);
                     extent->startCluster = start;
                     extent->clusterCount = count;
                     // A hole has no clusters to be free or in use. The
                     // total gathers runs of several records: it must not
                     // wrap.
                     uint64_t total = list.totalClusters;  // packed
                     if (start != kSparseStartCluster &&
                         __builtin_add_overflow(total, count, &total)) {
                       representable = false;
                     }
                     list.totalClusters = total;
                   });
    if (!decoded) return decoded;
    return representable ? DecodeResult::Parsed()
                         : DecodeResult::Corrupt("run length");
  }
  // Resident data lives in the record itself: the one extent holds the
  // record's sector and the value's offset in it, marked so that no reader
  // takes them for clusters. A sector that the mark would hide cannot be
  // on any volume.
  if (sector >= kResidentExtentFlag - 1) {
    return DecodeResult::Corrupt("record position");
  }
  Extent* extent = AppendExtent(arena_, list);
  *extent =
      MakeResidentExtent(sector, position + uint64_t{header->valueOffset});
  list.totalClusters = 1;
  return DecodeResult::Parsed();
}

DecodeResult RecordDecoder::DecodeDataAttributes(
    std::span<const std::byte> record, size_t position, NtfsEntry* entry,
    ExtentList& list, uint64_t sector) {
  while (true) {
    if (stopRequested_()) return kDecodeStopped;
    const std::optional<uint32_t> type = AttributeTypeAt(record, position);
    if (!type) return DecodeResult::Corrupt("attribute type");
    if (EndsAttributes(*type)) return DecodeResult::Parsed();
    const Decoded<AttributeHeader> header =
        ReadAttributeHeader(record, position);
    if (!header) return header.result();
    if (header->length == 0) return DecodeResult::Corrupt("attribute length");
    // Only the unnamed stream is the file's data; named ones are alternate
    // streams.
    if (header->type == kData && header->nameLength == 0) {
      const DecodeResult taken =
          TakeDataAttribute(record, position, entry, list, sector);
      if (!taken) return taken;
    }
    position += header->length;
  }
}

DecodeResult RecordDecoder::DecodeExtensionFileName(
    std::span<const std::byte> record, const FileRecordHeader& header,
    NtfsEntry& entry) {
  size_t position = header.firstAttributeOffset;
  while (true) {
    if (stopRequested_()) return kDecodeStopped;
    if (position >= header.bytesInUse) {
      return DecodeResult::Corrupt("bytes in use");
    }
    const std::optional<uint32_t> type = AttributeTypeAt(record, position);
    if (!type) return DecodeResult::Corrupt("attribute type");
    if (EndsAttributes(*type)) return DecodeResult::Parsed();
    const std::optional<uint32_t> length = LeReader(record).U32(position + 4);
    if (!length || *length == 0) {
      return DecodeResult::Corrupt("attribute length");
    }
    if (*type == kFileName) {
      const std::optional<uint8_t> nonResident =
          LeReader(record).U8(position + 8);
      if (nonResident && *nonResident == 0) {
        const DecodeResult taken = TakeFileName(record, position, entry);
        if (!taken) return taken;
      }
    }
    position += *length;
  }
}

}  // namespace undel::ntfs
