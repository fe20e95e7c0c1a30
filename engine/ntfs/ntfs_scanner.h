// The NTFS scanner: the scan worker's sequence (boot sector, $MFT map,
// $Bitmap, passes) and the quick pass over the master file table.
//
// The worker alone touches the scan tables and the tree while it runs (see
// Scanner for the threads).
#ifndef UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_
#define UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/arena.h"
#include "engine/ntfs/boot_sector.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/record_source.h"
#include "engine/scanner.h"

namespace undel::ntfs {

// Live records below this number are the volume's system files; they are
// never listed.
inline constexpr uint64_t kFirstUserRecord = 23;
inline constexpr uint64_t kRootRecord = 5;
inline constexpr uint64_t kBitmapRecord = 6;
// The quick pass reads the $MFT in stretches of at most this many records,
// two buffers of them (4 MiB each with 1 KiB records): one read while the
// other is decoded.
inline constexpr uint64_t kRecordsPerStretch = 4096;
// At most this many folders are made up for lost parents; further orphans
// go straight into the lost-files folder.
inline constexpr size_t kMaxLostFolders = 100000;
// The deep scans read free space in chunks of at most this many clusters,
// and never more than kMaxChunkBytes at once (a chunk of 5000 clusters of
// 64 KiB would need 320 MiB).
inline constexpr uint64_t kMaxChunkClusters = 5000;
inline constexpr uint64_t kMaxChunkBytes = 32 << 20;

// How a record of the $MFT walk becomes a node: the quick pass's rules,
// or the rebuild's (every listed node deleted when the $MFT is an older
// file system's; counted only when the sweep had not counted it).
struct PlaceRules {
  bool markDeleted = false;
  bool count = true;
};

class NtfsScanner final : public Scanner {
 public:
  explicit NtfsScanner(ErrorRecord& errors);
  ~NtfsScanner() override;

  // Valid after a scan got past the boot sector check.
  const NtfsGeometry& geometry() const { return geometry_; }
  const MftMap& mftMap() const { return mft_; }

 protected:
  bool RunScan() override;
  // Lowers the grades of entries whose clusters a rescue map marks unread.
  void FinishResults() override;
  void FreeScanTables() override;
  void ClearSystemFileLists() override;
  void ResetVolumeState() override;
  std::optional<uint64_t> DamageCount(int32_t kind) const override;
  bool ClearSetsPhase() const override { return request().unformatMode == 0; }

 private:
  // The $MFT's extents and record count from record 0.
  bool LoadMftExtents();
  // $Bitmap's extents and contents from record 6.
  bool LoadVolumeBitmap();

  // How a walk of the $MFT ended: every record placed, or early (a stop,
  // or a record the map cannot place).
  enum class MftWalkEnd { kComplete, kEarly };

  // The quick pass: every record of the $MFT becomes a node.
  bool QuickScanMft();
  // Walks the records of the $MFT's extents in stretches, calling `place`
  // for each with its sector and number.
  using RecordPlacer = std::function<void(uint64_t sector, uint64_t number,
                                          std::span<std::byte> record)>;
  MftWalkEnd WalkMftRecords(bool checkMapping, const RecordPlacer& place);
  // Reads one stretch of records; a failed read is retried record by
  // record, and a record that cannot be read is zeroed.
  void ReadStretch(uint64_t sector, std::span<std::byte> stretch);
  bool PlaceRecord(RecordDecoder& decoder, uint64_t sector,
                   uint64_t recordNumber, std::span<std::byte> record,
                   PlaceRules rules = {});
  bool LinkParents();
  // Gives a listed node its place below the folder its parent reference
  // names (or a lost folder); the rule of the quick pass's linking.
  void LinkToParent(ResultNode* node);
  void AttachToLostFolder(ResultNode* node, uint64_t parentRecord);
  // A made-up folder named "Dir" + the parent record number.
  ResultNode* MakeLostFolder(uint64_t parentRecord);
  ResultNode* MakeUnknownFolder();
  RecordDecoder MakeDecoder(Arena& arena);

  // Deep scans, shared: the blocks of one run of clusters [start, end),
  // read in chunks, each record-sized block at a whole-record step from the
  // run's start handed to `decode`. False on a stop.
  using BlockDecoder =
      std::function<void(uint64_t sector, std::span<std::byte> block)>;
  bool ScanClusterRun(uint64_t start, uint64_t end,
                      std::vector<std::byte>& chunk,
                      const BlockDecoder& decode);
  // A chunk buffer for ScanClusterRun.
  std::vector<std::byte> MakeChunkBuffer() const;
  // The volume's clusters that the source holds: all of them, or fewer
  // when the source (an image cut short) ends before the volume does.
  uint64_t SourceClusters();
  // A zeroed entry as the tree's arena would give it.
  static NtfsEntry ScratchEntry();
  // The free clusters of a found file (resident data counts whole); false
  // when its extents reach past the bitmap.
  bool GradeFoundRecord(NtfsEntry& entry, bool isDirectory);
  // A copy of a decoded entry as a new listed, deleted node.
  ResultNode* KeepFoundNode(const NtfsEntry& entry, bool isDirectory);
  // Decodes a found block into a new deleted node; null when the block is
  // no usable record.
  ResultNode* DecodeFoundBlock(RecordDecoder& decoder,
                               std::span<std::byte> record, uint64_t sector);
  // Counts a node found by a deep scan.
  void CountFoundNode(const ResultNode& node);

  // The Full Scan's second pass over the free clusters.
  bool FreeClusterPass();
  void DecodeFoundRecord(RecordDecoder& decoder, std::span<std::byte> record,
                         uint64_t sector);
  void RegisterFoundFolder(ResultNode* node);
  bool LinkFoundRecords();
  // Links a listed node, by its parent reference, whether it has a parent
  // already or not; made-up folders go to the lost-files folder.
  void RelinkNode(ResultNode* node);

  // The Unformatting Scan: the sweep over the whole volume, then the
  // rebuild from the $MFT it chose.
  bool UnformatSweep();
  void DecodeSweptRecord(RecordDecoder& decoder, std::span<std::byte> record,
                         uint64_t sector);
  // Whether a decoded record named $MFT is the $MFT of an older file
  // system; on success fills the candidate's record span and the scale of
  // its clusters to this volume's.
  bool IsMftCandidate(RecordDecoder& decoder, std::span<const std::byte> record,
                      uint64_t sector, NtfsEntry& entry,
                      uint32_t& clusterScale);
  void BuildLocationTable();
  // Makes the chosen older $MFT the one the rebuild walks.
  void AdoptMftCandidate();
  bool RebuildFromMft();
  void PlaceRebuiltRecord(RecordDecoder& decoder, uint64_t sector,
                          uint64_t recordNumber, std::span<std::byte> record);
  // The sweep's node at `sector`, which the rebuild claims; null when none.
  // `known` tells whether the sweep met a record there at all.
  ResultNode* FindByLocation(uint64_t sector, bool& known);
  bool LinkRebuilt();
  void ResetUnformatState();

  std::array<std::byte, kBootSectorSize> bootSector_{};
  // What the record decoders read further records and clusters from.
  VolumeRecordSource recordSource_{volume()};
  NtfsGeometry geometry_;
  MftMap mft_{geometry_};
  Arena systemFileArena_;
  ExtentList bitmapExtents_{};
  std::vector<uint8_t> volumeBitmap_;

  // Tables of one quick pass.
  std::vector<ResultNode*> nodeIndex_;
  std::vector<ResultNode*> lostFolders_;
  std::unordered_map<uint64_t, size_t> lostFolderByParent_;
  ResultNode* unknownFolder_ = nullptr;

  // The Unformatting Scan's state: the older $MFT chosen by the sweep (its
  // entry lives in the tree's arena), and the sweep's nodes by location.
  struct MftCandidate {
    NtfsEntry entry{};
    uint32_t clusterScale = 1;  // its clusters in this volume's clusters
  };
  struct LocationEntry {
    uint64_t location = 0;  // sector of the record
    ResultNode* node = nullptr;
    bool unclaimed = false;  // not yet taken over by the rebuild
  };
  bool foundMftCopy_ = false;
  MftCandidate mftCandidate_;
  std::vector<LocationEntry> locationTable_;
  uint32_t rebuildClusterScale_ = 1;

  // What the walks of the $MFT met, read by DamageCount from other threads
  // while the scan runs: records walked, records that could not be read,
  // records refused as damaged, and folder loops cut when linking.
  std::atomic<uint64_t> recordsRead_{0};
  std::atomic<uint64_t> unreadableRecords_{0};
  std::atomic<uint64_t> corruptRecords_{0};
  std::atomic<uint64_t> loopsCut_{0};
};

// The current time as a file time (100 ns units since 1601-01-01, UTC).
uint64_t FileTimeNow();

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_
