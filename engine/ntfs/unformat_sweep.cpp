// The Unformatting Scan's first pass: every cluster of the volume is read,
// whatever the bitmap says; every file record found becomes a node, and an
// older $MFT (a record named $MFT followed by the other system files) is
// chosen for the rebuild.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "engine/bytes.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/file_record.h"
#include "engine/ntfs/ntfs_scanner.h"
#include "engine/ntfs/system_files.h"
#include "engine/tree.h"

namespace undel::ntfs {
namespace {

// The lower-case names of records 1 to 7 of an $MFT; record 5, the root,
// is not compared.
constexpr std::array<std::u16string_view, 8> kSystemFileNames = {
    u"$mft",     u"$mftmirr", u"$logfile", u"$volume",
    u"$attrdef", u"",         u"$bitmap",  u"$boot"};
constexpr uint64_t kCandidateFollowers = 7;

bool EqualsLowerCase(std::u16string_view name, std::u16string_view lower) {
  return std::equal(name.begin(), name.end(), lower.begin(), lower.end(),
                    [](char16_t a, char16_t b) {
                      const char16_t folded = a >= u'A' && a <= u'Z'
                                                  ? char16_t(a - u'A' + u'a')
                                                  : a;
                      return folded == b;
                    });
}

// The cluster size the record's unnamed $DATA was written with: its
// allocated size over its clusters. nullopt when the record does not say
// (no such attribute, or only the first piece of a longer one).
std::optional<uint64_t> DataClusterBytes(std::span<const std::byte> record) {
  const std::optional<FileRecordHeader> header = ReadRecordHeader(record);
  if (!header) return std::nullopt;
  size_t position = header->firstAttributeOffset;
  while (true) {
    const std::optional<uint32_t> type = AttributeTypeAt(record, position);
    if (!type || EndsAttributes(*type)) return std::nullopt;
    const Decoded<AttributeHeader> attribute =
        ReadAttributeHeader(record, position);
    if (!attribute || attribute->length == 0) return std::nullopt;
    if (attribute->type == kData && attribute->nameLength == 0) {
      if (!attribute->nonResident || attribute->firstVcn != 0 ||
          attribute->lastVcn == UINT64_MAX) {
        return std::nullopt;
      }
      const uint64_t clusters = attribute->lastVcn + 1;
      if (attribute->allocatedSize % clusters != 0) return std::nullopt;
      return attribute->allocatedSize / clusters;
    }
    position += attribute->length;
  }
}

uint64_t ModifiedTimeOf(const NtfsEntry& entry) {
  uint8_t info[kFileNameInfoSize];
  std::memcpy(info, entry.fileNameInfo, sizeof(info));
  return *LeReader(std::as_bytes(std::span(info))).U64(kFileNameModifiedOffset);
}

}  // namespace

void NtfsScanner::ResetUnformatState() {
  foundMftCopy_ = false;
  mftCandidate_ = {};
  locationTable_ = {};
  rebuildClusterScale_ = 1;
}

bool NtfsScanner::UnformatSweep() {
  foundMftCopy_ = false;
  const uint64_t volumeClusters = geometry_.volumeClusters();
  SetProgressRange(0, volumeClusters);
  RecordDecoder decoder = MakeDecoder(results().arena());
  std::vector<std::byte> chunk = MakeChunkBuffer();
  // Every cluster counts as free: the single run is the whole volume.
  const bool completed =
      volumeClusters == 0 ||
      ScanClusterRun(0, volumeClusters, chunk,
                     [&](uint64_t sector, std::span<std::byte> block) {
                       DecodeSweptRecord(decoder, block, sector);
                     });
  BuildLocationTable();
  SetProgressPosition(volumeClusters);
  if (foundMftCopy_) AdoptMftCandidate();
  return completed;
}

void NtfsScanner::DecodeSweptRecord(RecordDecoder& decoder,
                                    std::span<std::byte> record,
                                    uint64_t sector) {
  NtfsEntry entry = ScratchEntry();
  ResultNode scratch{};
  uint64_t fileNameModified = 0;
  if (!decoder.DecodeFoundRecord(sector, entry, scratch, record,
                                 &fileNameModified)) {
    return;
  }
  uint32_t clusterScale = 1;
  if (!scratch.isDirectory &&
      IsMftCandidate(decoder, record, sector, entry, clusterScale)) {
    // Among several older $MFTs the one made first (by its $FILE_NAME
    // time, which a format sets) is kept. The comparison uses that time,
    // kept aside in the entry's times slot of the candidate.
    MftCandidate candidate{entry, clusterScale};
    std::memcpy(candidate.entry.fileNameInfo + kFileNameModifiedOffset,
                &fileNameModified, sizeof(fileNameModified));
    if (!foundMftCopy_ ||
        ModifiedTimeOf(mftCandidate_.entry) > ModifiedTimeOf(candidate.entry)) {
      mftCandidate_ = candidate;
    }
    foundMftCopy_ = true;
    return;
  }
  if (!GradeFoundRecord(entry, scratch.isDirectory)) return;
  ResultNode* node = KeepFoundNode(entry, scratch.isDirectory);
  static_cast<NtfsEntry*>(node->entry)->recordPosition = sector;
  CountFoundNode(*node);
}

bool NtfsScanner::IsMftCandidate(RecordDecoder& decoder,
                                 std::span<const std::byte> record,
                                 uint64_t sector, NtfsEntry& entry,
                                 uint32_t& clusterScale) {
  const uint64_t sectorsPerRecord = geometry_.sectorsPerRecord;
  // The live $MFT is no older one.
  if (sector == geometry_.mftCluster * geometry_.sectorsPerCluster)
    return false;
  if (!EqualsLowerCase(View(entry.longName), kSystemFileNames[0])) return false;
  // The records that follow must lie inside the volume before they are read.
  const uint64_t spanSectors = (kCandidateFollowers + 1) * sectorsPerRecord;
  if (sector >= geometry_.totalSectors ||
      geometry_.totalSectors - sector < spanSectors) {
    return false;
  }
  const uint32_t recordBytes = geometry_.recordBytes();
  std::vector<std::byte> followers(kCandidateFollowers * recordBytes);
  if (!volume().ReadSectors(sector + sectorsPerRecord, followers)) return false;
  NtfsEntry names = ScratchEntry();
  for (uint64_t i = 1; i <= kCandidateFollowers; ++i) {
    if (!decoder.DecodeCandidateRecord(
            names,
            std::span(followers).subspan((i - 1) * recordBytes, recordBytes))) {
      return false;
    }
    if (i != kRootRecord &&
        !EqualsLowerCase(View(names.longName), kSystemFileNames[i])) {
      return false;
    }
  }

  // The older file system may have had other clusters. Its runs can be
  // read on this volume only when they are whole numbers of this volume's
  // clusters; a record that does not tell is taken at this volume's size.
  const uint64_t clusterBytes = geometry_.clusterBytes();
  const uint64_t ownClusterBytes =
      DataClusterBytes(record).value_or(clusterBytes);
  if (ownClusterBytes < clusterBytes || ownClusterBytes % clusterBytes != 0 ||
      ownClusterBytes / clusterBytes > UINT32_MAX) {
    return false;
  }
  clusterScale = static_cast<uint32_t>(ownClusterBytes / clusterBytes);

  // Every extent must lie inside the volume.
  const uint64_t volumeClusters = geometry_.volumeClusters();
  uint64_t totalClusters = 0;
  for (const ExtentItem* item = entry.extents.firstExtent; item != nullptr;
       item = item->next) {
    const Extent extent = *item->extent;
    // An $MFT lies in clusters: resident data or holes mean damage.
    if (!ExtentIsClusterRun(&extent)) return false;
    uint64_t start = 0, count = 0;
    if (__builtin_mul_overflow(extent.startCluster, clusterScale, &start) ||
        __builtin_mul_overflow(extent.clusterCount, clusterScale, &count) ||
        start > volumeClusters || count > volumeClusters - start ||
        __builtin_add_overflow(totalClusters, count, &totalClusters)) {
      return false;
    }
  }
  // The rebuild sizes its tables by this count: extents that each lie in
  // the volume may still add up to more records than it holds.
  const std::optional<uint64_t> records =
      MftRecordCount(totalClusters, geometry_, volume().SizeInBytes());
  if (!records || *records == 0) return false;
  entry.extents.mftRecordSpan = *records;
  return true;
}

void NtfsScanner::BuildLocationTable() {
  locationTable_.clear();
  for (ResultNode* node = results().First(); node != nullptr;
       node = node->nextCreated) {
    if (!node->isListed) continue;
    locationTable_.push_back(LocationEntry{
        static_cast<const NtfsEntry*>(node->entry)->recordPosition, node,
        true});
  }
  std::sort(locationTable_.begin(), locationTable_.end(),
            [](const LocationEntry& a, const LocationEntry& b) {
              return a.location < b.location;
            });
}

void NtfsScanner::AdoptMftCandidate() {
  const uint32_t scale = mftCandidate_.clusterScale;
  std::vector<Extent> extents;
  for (const ExtentItem* item = mftCandidate_.entry.extents.firstExtent;
       item != nullptr; item = item->next) {
    const Extent extent = *item->extent;
    extents.push_back(
        Extent{extent.startCluster * scale, extent.clusterCount * scale});
  }
  mft_.Clear();
  ExtentList& list = mft_.extents();
  for (const Extent& extent : extents) {
    Extent* copy = AppendExtent(mft_.arena(), list);
    *copy = extent;
    list.totalClusters += extent.clusterCount;
  }
  list.mftRecordSpan = mftCandidate_.entry.extents.mftRecordSpan;
  mft_.SetRecordCount(list.mftRecordSpan);
  if (!extents.empty()) geometry_.mftCluster = extents.front().startCluster;
  rebuildClusterScale_ = scale;
}

}  // namespace undel::ntfs
