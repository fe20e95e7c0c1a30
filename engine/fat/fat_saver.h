// The FAT side of the save worker and of a read in place: a file's data
// produced from its extents
// (the chain of a live file, the guessed run of a deleted one), and, when a
// live file's chain is shorter than its size, on from the cluster after the
// chain.
#ifndef UNDELEX_ENGINE_FAT_FAT_SAVER_H_
#define UNDELEX_ENGINE_FAT_FAT_SAVER_H_

#include "engine/fat/fat_scanner.h"
#include "engine/save/file_saver.h"
#include "engine/save/piece_copy.h"

namespace undel::fat {

// The size field of a raw FAT directory entry.
uint32_t DirEntrySize(const FatEntry& entry);

class FatSaver final : public FileSaver {
 public:
  // The volume must be open, with the geometry of the last scan.
  FatSaver(FatScanner& scanner, ErrorRecord& errors);

  uint64_t FileSize(const ResultNode& file) const override;
  DataEnd WriteFileData(const ResultNode& file, ByteSink& sink) override;
  uint64_t UnreadableBytes() const override {
    return copier_.unreadableBytes();
  }

 private:
  // Copies up to `length` bytes from the start of cluster `cluster`.
  CopyOutcome CopyRun(uint64_t cluster, uint64_t length, ByteSink& sink,
                      uint64_t& written);

  FatScanner& scanner_;
  PieceCopier copier_;
};

}  // namespace undel::fat

#endif  // UNDELEX_ENGINE_FAT_FAT_SAVER_H_
