// Feeds one boot sector to the NTFS boot sector check.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/ntfs/boot_sector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::byte sector[undel::ntfs::kBootSectorSize] = {};
  std::memcpy(sector, data, std::min(size, sizeof(sector)));
  const auto geometry = undel::ntfs::ParseNtfsBootSector(sector);
  if (geometry) {
    // Every accepted geometry must be usable for the address arithmetic
    // that follows it.
    (void)geometry->recordBytes();
    (void)geometry->clusterBytes();
    (void)geometry->volumeClusters();
  }
  return 0;
}
