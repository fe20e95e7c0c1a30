// The per-cluster tables of a FAT scan, indexed by cluster number.
//
// The tables are sized from the boot sector's cluster count, which a damaged
// or hostile boot sector can put near 2^32. Their memory is therefore
// reserved as zero pages that the system backs only once they are written:
// a scan uses memory for the clusters its FAT and its chain walks touch, not
// for the count the boot sector claims. Not safe for concurrent use.
#ifndef UNDELEX_ENGINE_FAT_CLUSTER_TABLES_H_
#define UNDELEX_ENGINE_FAT_CLUSTER_TABLES_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "interfaces/records.h"

namespace undel::fat {

// Zero-filled memory taken straight from the system, backed page by page as
// it is written.
class ZeroPages {
 public:
  ZeroPages() = default;
  ~ZeroPages() { Release(); }
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;

  // Replaces the memory by `bytes` zero bytes. Throws std::bad_alloc.
  void Reserve(size_t bytes);
  void Release();
  void* data() const { return data_; }

 private:
  void* data_ = nullptr;
  size_t bytes_ = 0;
};

// Bits of a clusterSeen entry.
inline constexpr uint8_t kClusterVisited = 0x01;
inline constexpr uint8_t kFolderDataRead = 0x02;

class ClusterTables {
 public:
  // Makes `entries` zeroed entries in each table (the cluster count plus the
  // two reserved entries). Throws std::bad_alloc.
  void Allocate(uint64_t entries);
  void Release();

  uint64_t entries() const { return entries_; }
  // The decoded FAT entry of each cluster: 0 free, a cluster number, the
  // bad-cluster mark or an end-of-chain value.
  std::span<uint32_t> fatTable() const { return {fatTable_, entries_}; }
  // Non-zero once a chain walk, the root setup or the deep pass has visited
  // the cluster (kClusterVisited); kFolderDataRead is added when a walk has
  // read the cluster as the start of a deleted folder, so it holds directory
  // entries and no deleted file's data.
  std::span<uint8_t> clusterSeen() const { return {clusterSeen_, entries_}; }
  // The folder node whose first cluster this is, or null.
  std::span<ResultNode*> folderByCluster() const {
    return {folderByCluster_, entries_};
  }

 private:
  ZeroPages fatMemory_;
  ZeroPages seenMemory_;
  ZeroPages folderMemory_;
  uint32_t* fatTable_ = nullptr;
  uint8_t* clusterSeen_ = nullptr;
  ResultNode** folderByCluster_ = nullptr;
  size_t entries_ = 0;
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_CLUSTER_TABLES_H_
