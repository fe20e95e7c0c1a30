// The rules that turn a FAT directory entry into a node of the result tree,
// shared by the walk of the folders (directory_walk) and the deep pass over
// free clusters (deep_scan): which entries are taken and which dropped, how
// a file's clusters are found (its chain, or a guess for a deleted file), when
// a folder entry names a folder the tree holds already, and where an entry
// whose folder is unknown goes. It also makes the two nodes every FAT tree
// begins with: the root and the folder that collects entries whose folder is
// unknown.
//
// An entry of the trusted part of a directory (before its end marker) needs
// valid names and attribute bits. A live folder is followed through its
// chain; a folder whose first cluster is a listed live folder already is
// dropped, so that a directory naming itself or an ancestor is not walked
// again. A deleted folder's chain was freed: only its first cluster is kept,
// and it is to be walked only when that cluster still is the folder's: free,
// visited by no walk before, and beginning with a "." entry naming it and a
// ".." entry naming the folder its entry lies in. An entry outside the
// trusted part must prove more first, as its EntryEvidence says.
//
// Runs on the scan worker only; not safe for concurrent use.
#ifndef UNDELEX_ENGINE_FAT_ENTRY_TO_NODE_H_
#define UNDELEX_ENGINE_FAT_ENTRY_TO_NODE_H_

#include <cstdint>
#include <string_view>

#include "engine/fat/boot_sector.h"
#include "engine/fat/cluster_chain.h"
#include "engine/fat/cluster_tables.h"
#include "engine/fat/directory_entry.h"
#include "engine/fat/pass_reporter.h"
#include "engine/fat/sector_source.h"
#include "engine/tree.h"

namespace undel::fat {

// The name of the folder that collects entries whose folder is unknown.
inline constexpr std::u16string_view kUnknownFolderName = u"$Unknow Folder";

// The first cluster written in a node's raw directory entry.
uint64_t FirstClusterOf(const FatEntry& entry);

class EntryToNode {
 public:
  // `tables` must have been filled by LoadFat for `geometry`.
  EntryToNode(const FatGeometry& geometry, ClusterTables& tables,
              ResultTreeStore& results, SectorSource& source,
              PassReporter& reporter);
  EntryToNode(const EntryToNode&) = delete;
  EntryToNode& operator=(const EntryToNode&) = delete;

  // Makes the root node (named `rootName`, no extents yet) and the unknown
  // folder below it, which carries the time of the call; takes the latest
  // plausible date from the same clock.
  void MakeRootAndUnknownFolder(std::u16string_view rootName);

  // An entry of the trusted part of a directory, below `parent`.
  struct TrustedNode {
    ResultNode* node = nullptr;  // null: the entry was dropped
    // Non-zero: the node is a deleted folder whose first cluster, this one,
    // still is the folder's and is to be walked.
    uint64_t deletedFolderCluster = 0;
  };
  TrustedNode AddEntry(ResultNode* parent, const DirectoryEntry& entry,
                       std::u16string_view longName);
  // An entry outside the trusted part of a walked directory (after the end
  // marker, or found by the deep pass), checked as `evidence` says: the new
  // node, or null when the entry is dropped or merged into a folder node
  // that exists already. A `parent` that is not a listed folder sends the
  // node to the unknown folder.
  ResultNode* AddRecoveredEntry(
      ResultNode* parent, const DirectoryEntry& entry,
      std::u16string_view longName,
      EntryEvidence evidence = EntryEvidence::kLeftover);

  // The folder registered for `cluster`, or null when there is none (or the
  // cluster lies outside the tables).
  ResultNode* FolderAt(uint64_t cluster) const;

  // Tells the reporter how the last live chain followed ended, when that
  // was damage.
  void ReportChainEnd();
  // Hands the clusters the chain walks visited since the last call to the
  // reporter as progress.
  void ReportVisitedClusters();

  // The latest date (a FAT date word) a stray entry may carry: the day
  // after the walk began, so that a volume written in a time zone ahead of
  // the scan's passes.
  uint16_t latestPlausibleDate() const { return latestPlausibleDate_; }

  ResultNode* rootNode() const { return rootNode_; }
  ResultNode* unknownFolder() const { return unknownFolder_; }
  ClusterChains& chains() { return chains_; }

 private:
  // True when `cluster`, free and visited by no walk, begins with a "."
  // entry naming it and a ".." entry naming `parent`'s first cluster: the
  // first cluster of a deleted folder found in `parent`.
  bool BeginsDeletedFolder(uint64_t cluster, const ResultNode* parent);
  ResultNode* NewItemNode(FatEntry* fatEntry, const DirectoryEntry& entry,
                          std::u16string_view longName,
                          std::u16string_view shortName, bool isDirectory,
                          bool isDeleted);
  // An entry record for a new node: a dropped entry's record is used again.
  FatEntry* TakeFatEntry();
  void DropFatEntry(FatEntry* fatEntry) { spareEntry_ = fatEntry; }
  void RegisterFolder(uint64_t cluster, ResultNode* folder);
  // Makes the extents one run of 0 clusters at `start`, both totals 0.
  void ReplaceWithEmptyRun(ExtentList& extents, uint64_t start);

  const FatGeometry& geometry_;
  ClusterTables& tables_;
  ResultTreeStore& results_;
  SectorSource& source_;
  PassReporter& reporter_;
  ClusterChains chains_;

  ResultNode* rootNode_ = nullptr;
  ResultNode* unknownFolder_ = nullptr;
  FatEntry* spareEntry_ = nullptr;
  uint16_t latestPlausibleDate_ = 0;
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_ENTRY_TO_NODE_H_
