// Feeds a boot region (up to 12 sectors) to the exFAT boot sector check and
// the boot checksum. The input's length stands for the source's size, so
// the checks against the source are reached too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/exfat/boot_region.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace undel::exfat;
  const std::span<const std::byte> input(
      reinterpret_cast<const std::byte*>(data), size);
  const BootSectorResult result = ParseExfatBootSector(input, size);
  if (result.kind == BootSectorResult::Kind::kParsed) {
    const ExfatGeometry& g = result.geometry;
    // Every accepted geometry keeps its heap inside the volume, so the
    // address of its last cluster neither wraps nor leaves the volume.
    const uint64_t last = g.ClusterToByte(g.clusterEnd() - 1);
    if (last / g.clusterBytes() >
        (g.volumeLength << g.bytesPerSectorShift) / g.clusterBytes()) {
      std::abort();
    }
    if (!g.IsValidCluster(g.rootCluster)) std::abort();
    (void)BootChecksumMatches(input, g.bytesPerSector());
  }
  (void)BootRegionChecksum(input.first(std::min<size_t>(size, 11 * 512)));
  return 0;
}
