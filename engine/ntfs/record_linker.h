// The tables that tie the records of an $MFT to nodes and give each listed
// node its place below the folder its parent reference names. A parent
// whose record holds no folder gets a made-up "Dir" + number folder in the
// lost-files folder; further orphans go straight into the lost-files
// folder.
//
// One linker serves a scan: the quick pass fills it and the Full Scan's
// free-cluster pass links what it finds through it, or the Unformatting
// Scan's rebuild fills and links it. Used by the scan worker only.
#ifndef UNDELEX_ENGINE_NTFS_RECORD_LINKER_H_
#define UNDELEX_ENGINE_NTFS_RECORD_LINKER_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/ntfs/pass_context.h"
#include "engine/tree.h"

namespace undel::ntfs {

// At most this many folders are made up for lost parents; further orphans
// go straight into the lost-files folder.
inline constexpr size_t kMaxLostFolders = 100000;

class RecordLinker {
 public:
  RecordLinker(ResultTreeStore& results, NtfsDamageCounters& damage)
      : results_(results), damage_(damage) {}
  RecordLinker(const RecordLinker&) = delete;
  RecordLinker& operator=(const RecordLinker&) = delete;

  // Empty tables for an $MFT of `recordCount` records, and no lost-files
  // folder yet.
  void Start(uint64_t recordCount);
  // The node of record `recordNumber` (below the count given to Start).
  void SetNode(uint64_t recordNumber, ResultNode* node) {
    nodeIndex_[recordNumber] = node;
  }
  // The end of a walk that placed the $MFT's records: the root record's
  // node becomes the tree's root, and the lost-files folder is made below
  // it.
  void RootTree();
  // Makes the lost-files folder below the tree's root when a walk ended
  // before RootTree made it.
  void MakeMissingUnknownFolder();

  // Links every listed node that has no parent yet and was made before the
  // lost-files folder. False on a stop.
  bool LinkParents(NtfsPassReporter& reporter);
  // Gives a listed node its place below the folder its parent reference
  // names (or a lost folder): the rule of the quick pass's linking.
  void LinkToParent(ResultNode* node);
  // Links a listed node, by its parent reference, whether it has a parent
  // already or not; made-up folders go to the lost-files folder.
  void RelinkNode(ResultNode* node);
  // A folder found outside the $MFT walk takes the slot of its record
  // number when that is free or held by a made-up folder, so that what it
  // held can be linked below it.
  void RegisterFoundFolder(ResultNode* node);

  ResultNode* unknownFolder() const { return unknownFolder_; }
  // Frees the tables; the lost-files folder stays known.
  void FreeTables();
  // The tree went: the lost-files folder with it.
  void ForgetUnknownFolder() { unknownFolder_ = nullptr; }

 private:
  void AttachToLostFolder(ResultNode* node, uint64_t parentRecord);
  // A made-up folder named "Dir" + the parent record number.
  ResultNode* MakeLostFolder(uint64_t parentRecord);
  ResultNode* MakeUnknownFolder();

  ResultTreeStore& results_;
  NtfsDamageCounters& damage_;
  uint64_t recordCount_ = 0;
  // A node per record, and one more slot for the lost-files folder.
  std::vector<ResultNode*> nodeIndex_;
  std::vector<ResultNode*> lostFolders_;
  std::unordered_map<uint64_t, size_t> lostFolderByParent_;
  ResultNode* unknownFolder_ = nullptr;
};

// The current time as a file time (100 ns units since 1601-01-01, UTC).
uint64_t FileTimeNow();

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_RECORD_LINKER_H_
