// The NTFS scanner: its worker frame, the boot sector check and (as they
// arrive) the passes over the master file table.
#ifndef UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_
#define UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_

#include <array>
#include <cstddef>

#include "engine/ntfs/boot_sector.h"
#include "engine/scanner.h"

namespace undel::ntfs {

class NtfsScanner final : public Scanner {
 public:
  explicit NtfsScanner(ErrorRecord& errors);
  ~NtfsScanner() override;

  // Valid after a scan got past the boot sector check.
  const NtfsGeometry& geometry() const { return geometry_; }

 protected:
  bool RunScan() override;
  bool ClearSetsPhase() const override { return request().unformatMode == 0; }

 private:
  std::array<std::byte, kBootSectorSize> bootSector_{};
  NtfsGeometry geometry_;
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_NTFS_SCANNER_H_
