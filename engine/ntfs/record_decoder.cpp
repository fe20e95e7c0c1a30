#include "engine/ntfs/record_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "engine/bytes.h"
#include "engine/entry_name.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/attribute_list.h"
#include "engine/ntfs/data_runs.h"
#include "engine/tree.h"

namespace undel::ntfs {
namespace {

// A decode that a stop request ended says nothing of the bytes; nor does a
// record or cluster that could not be read (the volume reader counts those).
constexpr DecodeResult kStopped = DecodeResult::NotThisStructure("stopped");
constexpr DecodeResult kUnreadable =
    DecodeResult::NotThisStructure("unreadable");

// Attribute lists are a few kilobytes; Windows keeps them below 256 KiB.
// A list claiming more than this is damaged and is not read.
constexpr uint64_t kLargestAttributeList = 4 << 20;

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

// The runs of a non-resident attribute: from the runs' position to the end
// of the attribute, cut at the end of the record.
std::optional<std::span<const std::byte>> RunsOf(
    std::span<const std::byte> record, size_t position,
    const AttributeHeader& header) {
  if (header.runsOffset > header.length) return std::nullopt;
  const size_t runsPosition = position + header.runsOffset;
  if (runsPosition >= record.size()) return std::nullopt;
  const size_t space = std::min<size_t>(header.length - header.runsOffset,
                                        record.size() - runsPosition);
  return record.subspan(runsPosition, space);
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

RecordDecoder::RecordDecoder(const NtfsGeometry& geometry, RecordSource& source,
                             ErrorRecord& errors, const MftMap& mft,
                             Arena& arena, std::function<bool()> stopRequested)
    : geometry_(geometry),
      source_(source),
      errors_(errors),
      mft_(mft),
      arena_(arena),
      stopRequested_(std::move(stopRequested)),
      buffer_(geometry.recordBytes()) {}

DecodeResult RecordDecoder::DecodeFileRecord(uint64_t sector, NtfsEntry& entry,
                                             ResultNode& node,
                                             std::span<std::byte> record) {
  errors_.Clear();
  const Decoded<FileRecordHeader> header =
      AcceptRecord(record, geometry_, RecordCheck::kScan);
  if (!header) return header.result();
  // An extension record holds overflow attributes of another file, which is
  // decoded from its base record; on its own it would show that file a
  // second time, without its data.
  if ((header->baseRecordReference & kRecordNumberMask) != 0) {
    return DecodeResult::NotThisStructure("base record reference");
  }
  node.isDeleted = header->inUse() ? 0 : 1;
  node.isDirectory = header->isDirectory() ? 1 : 0;
  if (header->isDirectory()) entry.extents.isFolderRecord = 1;
  entry.recordNumber = header->recordNumber;

  const DecodeResult walked =
      WalkBaseRecord(record, *header, sector, &entry, &node, entry.extents);
  if (!walked) return walked;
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
  errors_.Clear();
  // The sequence pre-check and the fix-ups reject the same torn records;
  // the scan's acceptance serves here too.
  const Decoded<FileRecordHeader> header =
      AcceptRecord(record, geometry_, RecordCheck::kScan);
  if (!header) return header.result();
  // As in the quick pass: an extension record is part of another file.
  if ((header->baseRecordReference & kRecordNumberMask) != 0) {
    return DecodeResult::NotThisStructure("base record reference");
  }
  node.isDirectory = header->isDirectory() ? 1 : 0;
  if (header->isDirectory()) entry.extents.isFolderRecord = 1;
  entry.recordNumber = header->recordNumber;

  bool reachedData = false;
  const DecodeResult walked = WalkBaseRecord(
      record, *header, sector, &entry, &node, entry.extents, &reachedData);
  if (!walked) return walked;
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
    if (stopRequested_()) return kStopped;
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

DecodeResult RecordDecoder::DecodeSystemRecord(uint64_t sector,
                                               ExtentList& list) {
  if (!source_.ReadSectors(sector, buffer_)) return kUnreadable;
  // The walk below may read further records into buffer_; it works on a
  // copy of this one.
  std::vector<std::byte> record = buffer_;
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
    if (stopRequested_()) return kStopped;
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
        if (const DecodeResult read =
                ReadAttributeList(record, list, position, entry, node);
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
    if (stopRequested_()) return kStopped;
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

DecodeResult RecordDecoder::ReadListContents(std::span<const std::byte> record,
                                             size_t position,
                                             std::vector<std::byte>& contents) {
  const Decoded<AttributeHeader> header = ReadAttributeHeader(record, position);
  if (!header) return header.result();
  if (!header->nonResident) {
    const std::optional<std::span<const std::byte>> value =
        LeReader(record).Slice(position + header->valueOffset,
                               header->valueLength);
    if (!value) return DecodeResult::Corrupt("attribute list length");
    contents.assign(value->begin(), value->end());
    return DecodeResult::Parsed();
  }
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
        representable = representable && start != kSparseStartCluster &&
                        ScaleRun(start, count);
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
      if (stopRequested_()) return kStopped;
      const uint64_t piece =
          std::min<uint64_t>(clusterBytes, contents.size() - filled);
      std::vector<std::byte> clusterBuffer(clusterBytes);
      if (!source_.ReadSectors(
              (run.startCluster + cluster) * geometry_.sectorsPerCluster,
              clusterBuffer)) {
        return kUnreadable;
      }
      std::copy_n(clusterBuffer.begin(), piece, contents.begin() + filled);
      filled += piece;
    }
  }
  if (filled != contents.size()) {
    return DecodeResult::Corrupt("attribute list length");
  }
  return DecodeResult::Parsed();
}

DecodeResult RecordDecoder::ReadAttributeList(std::span<const std::byte> record,
                                              ExtentList& list, size_t position,
                                              NtfsEntry* entry,
                                              const ResultNode* node) {
  errors_.Clear();
  std::vector<std::byte> contents;
  if (const DecodeResult read = ReadListContents(record, position, contents);
      !read) {
    return read;
  }

  const bool isFolder = node != nullptr && node->isDirectory;
  std::optional<bool> lastOutcome;
  // A record holding several pieces of the data is listed once per piece;
  // reading it again would repeat its extents.
  std::vector<uint64_t> recordsReadForData;
  for (const AttributeListEntry& item : ParseAttributeList(contents)) {
    if (stopRequested_()) return kStopped;
    // Named $DATA entries are alternate streams, not the file's data.
    if (item.type == kData && !isFolder && item.nameLength == 0) {
      if (std::find(recordsReadForData.begin(), recordsReadForData.end(),
                    item.recordNumber) != recordsReadForData.end()) {
        continue;
      }
      recordsReadForData.push_back(item.recordNumber);
      const std::optional<uint64_t> sector =
          mft_.RecordToSector(item.recordNumber);
      if (!sector) return DecodeResult::Corrupt("attribute list reference");
      const DecodeResult read = ReadExtensionData(list, *sector, entry);
      if (!read) return read;
      lastOutcome = true;
    } else if (item.type == kFileName && entry != nullptr) {
      const std::optional<uint64_t> sector =
          mft_.RecordToSector(item.recordNumber);
      if (!sector) return DecodeResult::Corrupt("attribute list reference");
      // A name the extension record cannot give leaves the base record's
      // own $FILE_NAME to be taken by the walk.
      const bool taken = ReadExtensionFileName(*entry, *sector).parsed();
      entry->hasFileName = taken ? 1 : 0;
      lastOutcome = taken;
    }
  }
  if (lastOutcome) list.isFolderRecord = *lastOutcome ? 1 : 0;
  return DecodeResult::Parsed();
}

Decoded<FileRecordHeader> RecordDecoder::ReadExtensionRecord(uint64_t sector) {
  if (!source_.ReadSectors(sector, buffer_)) return kUnreadable;
  return AcceptRecord(buffer_, geometry_, RecordCheck::kExtension);
}

DecodeResult RecordDecoder::ReadExtensionData(ExtentList& list, uint64_t sector,
                                              NtfsEntry* entry) {
  const Decoded<FileRecordHeader> header = ReadExtensionRecord(sector);
  if (!header) return header.result();
  return DecodeDataAttributes(buffer_, header->firstAttributeOffset, entry,
                              list, sector);
}

DecodeResult RecordDecoder::ReadExtensionFileName(NtfsEntry& entry,
                                                  uint64_t sector) {
  const Decoded<FileRecordHeader> header = ReadExtensionRecord(sector);
  if (!header) return header.result();
  const std::span<const std::byte> record = buffer_;
  size_t position = header->firstAttributeOffset;
  while (true) {
    if (stopRequested_()) return kStopped;
    if (position >= header->bytesInUse) {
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
