// The FAT12/16/32 scanner: its worker frame and (as they arrive) the boot
// sector, allocation table and directory passes.
#ifndef UNDELEX_ENGINE_FAT_FAT_SCANNER_H_
#define UNDELEX_ENGINE_FAT_FAT_SCANNER_H_

#include <array>
#include <cstddef>

#include "engine/scanner.h"

namespace undel::fat {

inline constexpr size_t kBootSectorSize = 512;

class FatScanner final : public Scanner {
 public:
  explicit FatScanner(ErrorRecord& errors);
  ~FatScanner() override;

 protected:
  bool RunScan() override;

 private:
  std::array<std::byte, kBootSectorSize> bootSector_{};
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_FAT_SCANNER_H_
