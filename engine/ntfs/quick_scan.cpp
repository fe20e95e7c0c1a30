// The quick pass of the NTFS scanner: every record of the live $MFT becomes
// a node, linked to its parent folder by the parent reference of its
// $FILE_NAME; orphans go to the lost-files folder.
#include <algorithm>
#include <array>
#include <future>
#include <string>
#include <vector>

#include "engine/ntfs/attribute.h"
#include "engine/ntfs/ntfs_scanner.h"
#include "engine/ntfs/volume_bitmap.h"
#include "engine/tree.h"

namespace undel::ntfs {
namespace {

constexpr std::u16string_view kUnknownFolderName = u"$Unknow Folder";

// Creation, modification and record-change times of a made-up folder.
void StampMadeUpFolder(NtfsEntry& entry, uint64_t now) {
  WriteInfoU64(entry, kFileNameCreatedOffset, now);
  WriteInfoU64(entry, kFileNameModifiedOffset, now);
  WriteInfoU64(entry, kFileNameChangedOffset, now);
}

bool HasListedParent(const ResultNode& node) {
  return node.parent != nullptr && node.parent->isListed;
}

// True when `ancestor` lies on the parent chain of `node` (or is it).
bool IsOnParentChain(const ResultNode* node, const ResultNode* ancestor) {
  for (const ResultNode* up = node; up != nullptr; up = up->parent) {
    if (up == ancestor) return true;
  }
  return false;
}

}  // namespace

bool NtfsScanner::QuickScanMft() {
  const uint64_t recordCount = mft_.recordCount();
  SetProgressRange(0, recordCount);
  nodeIndex_.assign(recordCount + 1, nullptr);
  lostFolders_.clear();
  lostFolderByParent_.clear();
  unknownFolder_ = nullptr;

  RecordDecoder decoder = MakeDecoder(results().arena());
  const MftWalkEnd end = WalkMftRecords(
      true, [&](uint64_t sector, uint64_t number, std::span<std::byte> record) {
        PlaceRecord(decoder, sector, number, record);
      });
  // A stop, or a record the map cannot place, ends the pass early; nothing
  // is linked then. A source that went away mid-walk also ends it early,
  // but the records read so far are linked and kept.
  if (end == MftWalkEnd::kEarly && !volume().sourceGone()) return true;

  ResultNode* root =
      recordCount > kRootRecord ? nodeIndex_[kRootRecord] : nullptr;
  results().tree().firstRoot = root;
  unknownFolder_ = MakeUnknownFolder();
  nodeIndex_[recordCount] = unknownFolder_;
  results().Attach(unknownFolder_, root);
  LinkParents();
  return true;
}

NtfsScanner::MftWalkEnd NtfsScanner::WalkMftRecords(bool checkMapping,
                                                    const RecordPlacer& place) {
  const uint64_t recordCount = mft_.recordCount();
  const uint32_t recordBytes = geometry_.recordBytes();

  // The stretches in the order of the $MFT's extents, up to an extent that
  // holds no records or up to the record count (the extents may hold more
  // records than the source does).
  struct Stretch {
    uint64_t firstSector;
    uint64_t count;
  };
  std::vector<Stretch> stretches;
  uint64_t planned = 0;
  bool endsEarly = false;
  for (const ExtentItem* item = mft_.extents().firstExtent;
       item != nullptr && planned < recordCount; item = item->next) {
    const Extent extent = *item->extent;
    // Records are only in clusters (the loaders refuse any other $MFT).
    if (!ExtentIsClusterRun(&extent)) {
      endsEarly = true;
      break;
    }
    const uint64_t records = mft_.RecordsIn(extent.clusterCount);
    for (uint64_t done = 0; done < records && planned < recordCount;) {
      const uint64_t count =
          std::min({kRecordsPerStretch, records - done, recordCount - planned});
      stretches.push_back(
          Stretch{extent.startCluster * geometry_.sectorsPerCluster +
                      done * geometry_.sectorsPerRecord,
                  count});
      done += count;
      planned += count;
    }
  }

  // The next stretch is read on a thread of its own while the records of
  // the current one are decoded: the copying of the bytes and the decoding
  // then overlap. Two buffers take turns.
  const size_t bufferBytes =
      std::min<uint64_t>(kRecordsPerStretch, recordCount) * recordBytes;
  std::array<std::vector<std::byte>, 2> buffers{
      std::vector<std::byte>(bufferBytes),
      std::vector<std::byte>(stretches.size() > 1 ? bufferBytes : 0)};
  auto bytesOf = [&](size_t index) {
    return std::span(buffers[index % 2])
        .first(stretches[index].count * recordBytes);
  };
  auto readAhead = [&](size_t index) {
    // Without a thread to spare, the read happens when it is waited for.
    return std::async(std::launch::async | std::launch::deferred,
                      [this, first = stretches[index].firstSector,
                       bytes = bytesOf(index)] { ReadStretch(first, bytes); });
  };
  // Declared after the buffers: a read still running when the walk ends
  // early is waited for before its buffer goes.
  std::future<void> nextRead;
  if (!stretches.empty()) nextRead = readAhead(0);

  uint64_t recordNumber = 0;
  for (size_t index = 0; index < stretches.size(); ++index) {
    nextRead.get();
    if (index + 1 < stretches.size()) nextRead = readAhead(index + 1);
    const Stretch& stretch = stretches[index];
    const std::span<std::byte> bytes = bytesOf(index);
    for (uint64_t j = 0; j < stretch.count; ++j) {
      if (ScanPollPoint()) return MftWalkEnd::kEarly;
      if (checkMapping && !mft_.RecordToSector(recordNumber)) {
        return MftWalkEnd::kEarly;
      }
      // The extents may hold more records than the count says (the
      // count is taken from the clusters' total); the table has no slot
      // for them.
      if (recordNumber >= recordCount) {
        SetProgressPosition(recordNumber);
        return MftWalkEnd::kComplete;
      }
      place(stretch.firstSector + j * geometry_.sectorsPerRecord, recordNumber,
            bytes.subspan(j * recordBytes, recordBytes));
      ++recordNumber;
    }
    // Once a stretch: the progress lock costs more than a record's
    // decoding when taken for each.
    SetProgressPosition(recordNumber);
  }
  return endsEarly ? MftWalkEnd::kEarly : MftWalkEnd::kComplete;
}

void NtfsScanner::ReadStretch(uint64_t sector, std::span<std::byte> stretch) {
  if (volume().ReadSectors(sector, stretch, IfUnreadable::kRetrying)) return;
  // One bad sector or a volume cut short must not cost the whole stretch:
  // read it again record by record, and let each record that still cannot
  // be read fail the signature test as zeros.
  const uint32_t recordBytes = geometry_.recordBytes();
  for (size_t offset = 0; offset < stretch.size(); offset += recordBytes) {
    const std::span<std::byte> record = stretch.subspan(offset, recordBytes);
    const uint64_t recordSector =
        sector + offset / recordBytes * geometry_.sectorsPerRecord;
    if (!volume().ReadSectors(recordSector, record)) {
      std::fill(record.begin(), record.end(), std::byte{0});
      unreadableRecords_.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

bool NtfsScanner::PlaceRecord(RecordDecoder& decoder, uint64_t sector,
                              uint64_t recordNumber,
                              std::span<std::byte> record, PlaceRules rules) {
  // The record is decoded into scratch records first: unused slots of the
  // $MFT and live system files never become nodes, so they take no memory
  // in the tree (a large, half-empty $MFT has many of them).
  NtfsEntry decoded{};
  decoded.isGenuine = 1;
  decoded.isResident = 1;
  ResultNode flags{};
  recordsRead_.fetch_add(1, std::memory_order_relaxed);
  const DecodeResult decodedAs =
      decoder.DecodeFileRecord(sector, decoded, flags, record);
  if (!decodedAs) {
    // A damaged record is counted and skipped; the walk goes on.
    if (decodedAs.outcome == DecodeOutcome::kCorrupt) {
      corruptRecords_.fetch_add(1, std::memory_order_relaxed);
    }
    return true;
  }
  const bool liveFile = !flags.isDirectory && !flags.isDeleted;
  if (liveFile && recordNumber < kFirstUserRecord) return true;  // system file

  NtfsEntry* entry = results().NewNtfsEntry();
  *entry = decoded;
  ResultNode* node = results().NewNode();
  node->isDirectory = flags.isDirectory;
  node->isDeleted = flags.isDeleted;
  node->entry = entry;
  node->isListed = 1;
  nodeIndex_[recordNumber] = node;
  if (recordNumber == kRootRecord && !liveFile) {
    entry->longName = results().NewText(request().rootName);
    results().tree().firstRoot = node;
  }
  entry->recordPosition = sector;
  // Everything in an older file system's $MFT is lost data, also what was
  // live in it; it is graded below by what this volume's bitmap says now.
  if (rules.markDeleted) node->isDeleted = 1;

  if (node->isDirectory) {
    if (rules.count) CountFolderFound();
    return true;
  }
  ExtentList& extents = entry->extents;
  if (!node->isDeleted || entry->isResident) {
    // A live file's clusters are its own. Resident data lives in the file's
    // own record, which the scan has just read as it is: as recoverable as
    // the record itself.
    extents.freeClusters = extents.totalClusters;
  } else if (!CountFreeClusters(volumeBitmap_, extents)) {
    return false;
  }
  if (rules.count) CountFound(false, DisplayName(entry, kNtfsEntryKind));
  return true;
}

bool NtfsScanner::LinkParents() {
  for (ResultNode* node = results().First();
       node != nullptr && node != unknownFolder_; node = node->nextCreated) {
    if (ScanStopRequested()) return false;
    if (!node->isListed || node->parent != nullptr) continue;
    LinkToParent(node);
  }
  return true;
}

void NtfsScanner::LinkToParent(ResultNode* node) {
  const uint64_t recordCount = mft_.recordCount();
  const uint64_t parentRecord =
      ParentRecordOf(*static_cast<const NtfsEntry*>(node->entry));
  if (recordCount == 0 || parentRecord >= recordCount - 1) {
    AttachToLostFolder(node, parentRecord);
    return;
  }
  ResultNode* parent = nodeIndex_[parentRecord];
  if (parent == nullptr) {
    ResultNode* madeUp = MakeLostFolder(parentRecord);
    nodeIndex_[parentRecord] = madeUp;
    results().Attach(madeUp, unknownFolder_);
    results().Move(node, madeUp);
  } else if (!parent->isListed) {
    parent->isListed = 1;
    parent->isDirectory = 1;
    AttachToLostFolder(node, parentRecord);
  } else if (!parent->isDirectory) {
    // The parent's record now holds a file: the folder was deleted and
    // its record reused.
    AttachToLostFolder(node, parentRecord);
  } else if (parent != node && IsOnParentChain(parent, node)) {
    // Deleted folders whose records point at each other would form a
    // loop that no walk from the root could reach or leave.
    loopsCut_.fetch_add(1, std::memory_order_relaxed);
    AttachToLostFolder(node, parentRecord);
  } else {
    results().Move(node, parent);  // the root names itself; Move skips it
  }
}

void NtfsScanner::AttachToLostFolder(ResultNode* node, uint64_t parentRecord) {
  const auto found = lostFolderByParent_.find(parentRecord);
  if (found == lostFolderByParent_.end()) {
    if (HasListedParent(*node)) return;
    if (lostFolders_.size() >= kMaxLostFolders) {
      results().Move(node, unknownFolder_);
      return;
    }
    ResultNode* madeUp = MakeLostFolder(parentRecord);
    lostFolderByParent_.emplace(parentRecord, lostFolders_.size());
    lostFolders_.push_back(madeUp);
    results().Attach(madeUp, unknownFolder_);
    results().Move(node, madeUp);
    return;
  }
  if (HasListedParent(*node) &&
      static_cast<const NtfsEntry*>(node->parent->entry)->isGenuine) {
    return;
  }
  results().Move(node, lostFolders_[found->second]);
}

ResultNode* NtfsScanner::MakeLostFolder(uint64_t parentRecord) {
  ResultNode* folder = results().NewNode();
  folder->isDirectory = 1;
  folder->isListed = 1;
  NtfsEntry* entry = results().NewNtfsEntry();
  entry->isGenuine = 0;
  const std::string name = "Dir" + std::to_string(parentRecord);
  entry->longName = results().NewText(std::u16string(name.begin(), name.end()));
  StampMadeUpFolder(*entry, FileTimeNow());
  // The access-time slot keeps the parent record number it stands for.
  WriteInfoU64(*entry, kFileNameAccessedOffset, parentRecord);
  folder->entry = entry;
  return folder;
}

ResultNode* NtfsScanner::MakeUnknownFolder() {
  ResultNode* folder = results().NewNode();
  folder->isDirectory = 1;
  folder->isListed = 1;
  NtfsEntry* entry = results().NewNtfsEntry();
  entry->isGenuine = 0;
  entry->longName = results().NewText(kUnknownFolderName);
  const uint64_t now = FileTimeNow();
  StampMadeUpFolder(*entry, now);
  WriteInfoU64(*entry, kFileNameAccessedOffset, now);
  folder->entry = entry;
  return folder;
}

}  // namespace undel::ntfs
