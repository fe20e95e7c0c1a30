#include "engine/ntfs/unformat_sweep.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "engine/bytes.h"
#include "engine/ntfs/attribute.h"
#include "engine/ntfs/file_record.h"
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

bool UnformatSweep::Run() {
  findings_.foundMftCopy = false;
  const uint64_t volumeClusters = context_.geometry.volumeClusters();
  context_.reporter.StartProgress(volumeClusters);
  RecordDecoder decoder = context_.MakeDecoder(context_.results.arena());
  std::vector<std::byte> chunk = blocks_.MakeChunkBuffer();
  // Every cluster counts as free: the single run is the whole volume.
  const bool completed =
      volumeClusters == 0 ||
      blocks_.ScanClusterRun(0, volumeClusters, chunk,
                             [&](uint64_t sector, std::span<std::byte> block) {
                               DecodeSweptRecord(decoder, block, sector);
                             });
  BuildLocationTable();
  context_.reporter.SetProgressPosition(volumeClusters);
  return completed;
}

void UnformatSweep::DecodeSweptRecord(RecordDecoder& decoder,
                                      std::span<std::byte> record,
                                      uint64_t sector) {
  NtfsEntry entry = FoundBlocks::ScratchEntry();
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
    UnformatFindings::MftCandidate candidate{entry, clusterScale};
    std::memcpy(candidate.entry.fileNameInfo + kFileNameModifiedOffset,
                &fileNameModified, sizeof(fileNameModified));
    if (!findings_.foundMftCopy ||
        ModifiedTimeOf(findings_.mftCandidate.entry) >
            ModifiedTimeOf(candidate.entry)) {
      findings_.mftCandidate = candidate;
    }
    findings_.foundMftCopy = true;
    return;
  }
  if (!blocks_.GradeFoundRecord(entry, scratch.isDirectory)) return;
  ResultNode* node = blocks_.KeepFoundNode(entry, scratch.isDirectory);
  static_cast<NtfsEntry*>(node->entry)->recordPosition = sector;
  blocks_.CountFoundNode(*node);
}

bool UnformatSweep::IsMftCandidate(RecordDecoder& decoder,
                                   std::span<const std::byte> record,
                                   uint64_t sector, NtfsEntry& entry,
                                   uint32_t& clusterScale) {
  const NtfsGeometry& geometry = context_.geometry;
  const uint64_t sectorsPerRecord = geometry.sectorsPerRecord;
  // The live $MFT is no older one.
  if (sector == geometry.mftCluster * geometry.sectorsPerCluster) return false;
  if (!EqualsLowerCase(View(entry.longName), kSystemFileNames[0])) return false;
  // The records that follow must lie inside the volume before they are read.
  const uint64_t spanSectors = (kCandidateFollowers + 1) * sectorsPerRecord;
  if (sector >= geometry.totalSectors ||
      geometry.totalSectors - sector < spanSectors) {
    return false;
  }
  const uint32_t recordBytes = geometry.recordBytes();
  std::vector<std::byte> followers(kCandidateFollowers * recordBytes);
  if (!context_.volume.ReadSectors(sector + sectorsPerRecord, followers)) {
    return false;
  }
  NtfsEntry names = FoundBlocks::ScratchEntry();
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
  const uint64_t clusterBytes = geometry.clusterBytes();
  const uint64_t ownClusterBytes =
      DataClusterBytes(record).value_or(clusterBytes);
  if (ownClusterBytes < clusterBytes || ownClusterBytes % clusterBytes != 0 ||
      ownClusterBytes / clusterBytes > UINT32_MAX) {
    return false;
  }
  clusterScale = static_cast<uint32_t>(ownClusterBytes / clusterBytes);

  // Every extent must lie inside the volume.
  const uint64_t volumeClusters = geometry.volumeClusters();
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
      MftRecordCount(totalClusters, geometry, context_.volume.SizeInBytes());
  if (!records || *records == 0) return false;
  entry.extents.mftRecordSpan = *records;
  return true;
}

void UnformatSweep::BuildLocationTable() {
  using LocationEntry = UnformatFindings::LocationEntry;
  std::vector<LocationEntry>& locations = findings_.locations;
  locations.clear();
  for (ResultNode* node = context_.results.First(); node != nullptr;
       node = node->nextCreated) {
    if (!node->isListed) continue;
    locations.push_back(LocationEntry{
        static_cast<const NtfsEntry*>(node->entry)->recordPosition, node,
        true});
  }
  std::sort(locations.begin(), locations.end(),
            [](const LocationEntry& a, const LocationEntry& b) {
              return a.location < b.location;
            });
}

void AdoptChosenMft(UnformatFindings& findings, MftMap& mft,
                    NtfsGeometry& geometry) {
  if (!findings.foundMftCopy) return;
  const UnformatFindings::MftCandidate& candidate = findings.mftCandidate;
  const uint32_t scale = candidate.clusterScale;
  std::vector<Extent> extents;
  for (const ExtentItem* item = candidate.entry.extents.firstExtent;
       item != nullptr; item = item->next) {
    const Extent extent = *item->extent;
    extents.push_back(
        Extent{extent.startCluster * scale, extent.clusterCount * scale});
  }
  mft.Clear();
  ExtentList& list = mft.extents();
  for (const Extent& extent : extents) {
    Extent* copy = AppendExtent(mft.arena(), list);
    *copy = extent;
    list.totalClusters += extent.clusterCount;
  }
  list.mftRecordSpan = candidate.entry.extents.mftRecordSpan;
  mft.SetRecordCount(list.mftRecordSpan);
  if (!extents.empty()) geometry.mftCluster = extents.front().startCluster;
  findings.rebuildClusterScale = scale;
}

}  // namespace undel::ntfs
