#include "engine/ntfs/mft_walk.h"

#include <algorithm>
#include <array>
#include <future>
#include <vector>

#include "engine/ntfs/attribute.h"
#include "engine/ntfs/volume_bitmap.h"

namespace undel::ntfs {

bool MftWalk::Run(bool checkMapping, IfSourceGone ifSourceGone,
                  const RecordPlacer& place) {
  const uint64_t recordCount = context_.mft.recordCount();
  context_.reporter.StartProgress(recordCount);
  linker_.Start(recordCount);
  if (WalkRecords(checkMapping, place) == End::kEarly &&
      !(ifSourceGone == IfSourceGone::kLinkWhatWasRead &&
        context_.volume.sourceGone())) {
    return false;
  }
  linker_.RootTree();
  return true;
}

MftWalk::End MftWalk::WalkRecords(bool checkMapping,
                                  const RecordPlacer& place) {
  const MftMap& mft = context_.mft;
  const NtfsGeometry& geometry = context_.geometry;
  const uint64_t recordCount = mft.recordCount();
  const uint32_t recordBytes = geometry.recordBytes();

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
  for (const ExtentItem* item = mft.extents().firstExtent;
       item != nullptr && planned < recordCount; item = item->next) {
    const Extent extent = *item->extent;
    // Records are only in clusters (the loaders refuse any other $MFT).
    if (!ExtentIsClusterRun(&extent)) {
      endsEarly = true;
      break;
    }
    const uint64_t records = mft.RecordsIn(extent.clusterCount);
    for (uint64_t done = 0; done < records && planned < recordCount;) {
      const uint64_t count =
          std::min({kRecordsPerStretch, records - done, recordCount - planned});
      stretches.push_back(
          Stretch{extent.startCluster * geometry.sectorsPerCluster +
                      done * geometry.sectorsPerRecord,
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
    return std::async(
        std::launch::async | std::launch::deferred,
        [this, first = stretches[index].firstSector, bytes = bytesOf(index)] {
          context_.ReadRecords(first, bytes);
        });
  };
  // Declared after the buffers: a read still running when the walk ends
  // early is waited for before its buffer goes.
  std::future<void> nextRead;
  if (!stretches.empty()) nextRead = readAhead(0);

  NtfsPassReporter& reporter = context_.reporter;
  uint64_t recordNumber = 0;
  for (size_t index = 0; index < stretches.size(); ++index) {
    nextRead.get();
    if (index + 1 < stretches.size()) nextRead = readAhead(index + 1);
    const Stretch& stretch = stretches[index];
    const std::span<std::byte> bytes = bytesOf(index);
    for (uint64_t j = 0; j < stretch.count; ++j) {
      if (reporter.PollPoint()) return End::kEarly;
      if (checkMapping && !mft.RecordToSector(recordNumber)) {
        return End::kEarly;
      }
      // The extents may hold more records than the count says (the
      // count is taken from the clusters' total); the table has no slot
      // for them.
      if (recordNumber >= recordCount) {
        reporter.SetProgressPosition(recordNumber);
        return End::kComplete;
      }
      place(stretch.firstSector + j * geometry.sectorsPerRecord, recordNumber,
            bytes.subspan(j * recordBytes, recordBytes));
      ++recordNumber;
    }
    // Once a stretch: the progress lock costs more than a record's
    // decoding when taken for each.
    reporter.SetProgressPosition(recordNumber);
  }
  return endsEarly ? End::kEarly : End::kComplete;
}

void MftWalk::PlaceRecord(RecordDecoder& decoder, uint64_t sector,
                          uint64_t recordNumber, std::span<std::byte> record,
                          PlaceRules rules) {
  // The record is decoded into scratch records first: unused slots of the
  // $MFT and live system files never become nodes, so they take no memory
  // in the tree (a large, half-empty $MFT has many of them).
  NtfsEntry decoded{};
  decoded.isGenuine = 1;
  decoded.isResident = 1;
  ResultNode flags{};
  context_.damage.recordsRead.fetch_add(1, std::memory_order_relaxed);
  const DecodeResult decodedAs =
      decoder.DecodeFileRecord(sector, decoded, flags, record);
  if (!decodedAs) {
    // A damaged record is counted and skipped; the walk goes on.
    if (decodedAs.outcome == DecodeOutcome::kCorrupt) {
      context_.damage.NoteCorrupt(decodedAs.field);
    }
    return;
  }
  const bool liveFile = !flags.isDirectory && !flags.isDeleted;
  if (liveFile && recordNumber < kFirstUserRecord) return;  // system file

  ResultTreeStore& results = context_.results;
  NtfsEntry* entry = results.NewNtfsEntry();
  *entry = decoded;
  ResultNode* node = results.NewNode();
  node->isDirectory = flags.isDirectory;
  node->isDeleted = flags.isDeleted;
  node->entry = entry;
  node->isListed = 1;
  linker_.SetNode(recordNumber, node);
  if (recordNumber == kRootRecord && !liveFile) {
    entry->longName = results.NewText(context_.rootName);
    results.tree().firstRoot = node;
  }
  entry->recordPosition = sector;
  // Everything in an older file system's $MFT is lost data, also what was
  // live in it; it is graded below by what this volume's bitmap says now.
  if (rules.markDeleted) node->isDeleted = 1;

  if (node->isDirectory) {
    if (rules.count) context_.reporter.FolderFound();
    return;
  }
  ExtentList& extents = entry->extents;
  if (!node->isDeleted || entry->isResident) {
    // A live file's clusters are its own. Resident data lives in the file's
    // own record, which the scan has just read as it is: as recoverable as
    // the record itself.
    extents.freeClusters = extents.totalClusters;
  } else if (!CountFreeClusters(context_.volumeBitmap, extents)) {
    return;
  }
  if (rules.count) {
    context_.reporter.FileFound(DisplayName(entry, kNtfsEntryKind));
  }
}

}  // namespace undel::ntfs
