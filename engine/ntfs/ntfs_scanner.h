// The NTFS scanner: the scan worker's sequence (boot sector, $MFT map,
// $Bitmap, passes) and the quick pass over the master file table.
//
// The worker alone touches the scan tables and the tree while it runs (see
// Scanner for the threads).
#ifndef UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_
#define UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/arena.h"
#include "engine/ntfs/boot_sector.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/scanner.h"

namespace undel::ntfs {

// Live records below this number are the volume's system files; they are
// never listed.
inline constexpr uint64_t kFirstUserRecord = 23;
inline constexpr uint64_t kRootRecord = 5;
inline constexpr uint64_t kBitmapRecord = 6;
// The quick pass reads the $MFT in stretches of at most this many records.
inline constexpr uint64_t kRecordsPerStretch = 10000;
// At most this many folders are made up for lost parents; further orphans
// go straight into the lost-files folder.
inline constexpr size_t kMaxLostFolders = 100000;

class NtfsScanner final : public Scanner {
 public:
  explicit NtfsScanner(ErrorRecord& errors);
  ~NtfsScanner() override;

  // Valid after a scan got past the boot sector check.
  const NtfsGeometry& geometry() const { return geometry_; }
  const MftMap& mftMap() const { return mft_; }

 protected:
  bool RunScan() override;
  void FreeScanTables() override;
  void ClearSystemFileLists() override;
  void ResetVolumeState() override;
  bool ClearSetsPhase() const override { return request().unformatMode == 0; }

 private:
  // The $MFT's extents and record count from record 0.
  bool LoadMftExtents();
  // $Bitmap's extents and contents from record 6.
  bool LoadVolumeBitmap();

  // The quick pass: every record of the $MFT becomes a node.
  bool QuickScanMft();
  // Reads one stretch of records; a failed read is retried record by
  // record, and a record that cannot be read is zeroed.
  void ReadStretch(uint64_t sector, std::span<std::byte> stretch);
  bool PlaceRecord(RecordDecoder& decoder, uint64_t sector,
                   uint64_t recordNumber, std::span<std::byte> record);
  bool LinkParents();
  void AttachToLostFolder(ResultNode* node, uint64_t parentRecord);
  // A made-up folder named "Dir" + the parent record number.
  ResultNode* MakeLostFolder(uint64_t parentRecord);
  ResultNode* MakeUnknownFolder();
  RecordDecoder MakeDecoder(Arena& arena);

  std::array<std::byte, kBootSectorSize> bootSector_{};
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
};

// The current time as a file time (100 ns units since 1601-01-01, UTC).
uint64_t FileTimeNow();

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_
