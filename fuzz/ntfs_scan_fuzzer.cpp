// Runs the whole NTFS Quick, Full and Unformatting Scans through the
// engine's exports on a volume made of the input: boot sector, $MFT and its
// records, $Bitmap, extension records and attribute lists, the free-cluster
// and unformat sweeps, and the tree they build. Seeds are the starts of the
// NTFS fixture images (fuzz/run.sh); fuzz/ntfs.dict names the signatures and
// attribute types.
#include <cstddef>
#include <cstdint>

#include "fuzz/memory_volume.h"
#include "tests/whole_volume_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using undel::testing::ScanKind;
  static undel::fuzzing::MemoryVolume volume;
  volume.Fill(data, size);
  for (const ScanKind kind :
       {ScanKind::kQuick, ScanKind::kFull, ScanKind::kUnformat}) {
    undel::testing::ScanWhole(volume.path(), true, kind);
  }
  ClearRecovery();
  return 0;
}
