#include "engine/fat/cluster_tables.h"

#include <sys/mman.h>

#include <new>

namespace undel::fat {

void ZeroPages::Reserve(size_t bytes) {
  Release();
  if (bytes == 0) return;
  // MAP_NORESERVE: the count comes from disk; only the pages written cost
  // memory, so a huge claim must not be refused (or charged) up front.
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  data_ = memory;
  bytes_ = bytes;
}

void ZeroPages::Release() {
  if (data_ != nullptr) ::munmap(data_, bytes_);
  data_ = nullptr;
  bytes_ = 0;
}

void ClusterTables::Allocate(uint64_t entries) {
  Release();
  // The largest pointer table must be addressable at all.
  if (entries > SIZE_MAX / sizeof(ResultNode*)) throw std::bad_alloc();
  const size_t count = static_cast<size_t>(entries);
  fatMemory_.Reserve(count * sizeof(uint32_t));
  seenMemory_.Reserve(count * sizeof(uint8_t));
  folderMemory_.Reserve(count * sizeof(ResultNode*));
  // Zero pages read as zero values and null pointers.
  fatTable_ = static_cast<uint32_t*>(fatMemory_.data());
  clusterSeen_ = static_cast<uint8_t*>(seenMemory_.data());
  folderByCluster_ = static_cast<ResultNode**>(folderMemory_.data());
  entries_ = count;
}

void ClusterTables::Release() {
  fatMemory_.Release();
  seenMemory_.Release();
  folderMemory_.Release();
  fatTable_ = nullptr;
  clusterSeen_ = nullptr;
  folderByCluster_ = nullptr;
  entries_ = 0;
}

}  // namespace undel::fat
