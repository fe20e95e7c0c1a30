// The exFAT side of the save worker and of a read in place: a file's data
// produced from its runs up
// to its valid data length, and zeros from there to its size (the clusters
// past the valid length hold whatever was there before).
#ifndef UNDELEX_ENGINE_EXFAT_EXFAT_SAVER_H_
#define UNDELEX_ENGINE_EXFAT_EXFAT_SAVER_H_

#include "engine/exfat/boot_region.h"
#include "engine/save/file_saver.h"
#include "engine/save/piece_copy.h"

namespace undel::exfat {

class ExfatSaver final : public FileSaver {
 public:
  // The volume must be open, with the geometry of the last scan.
  ExfatSaver(VolumeReader& volume, const ExfatGeometry& geometry,
             ErrorRecord& errors);

  uint64_t FileSize(const ResultNode& file) const override;
  DataEnd WriteFileData(const ResultNode& file, ByteSink& sink) override;
  uint64_t UnreadableBytes() const override {
    return copier_.unreadableBytes();
  }

 private:
  const ExfatGeometry& geometry_;
  PieceCopier copier_;
};

}  // namespace undel::exfat

#endif  // UNDELEX_ENGINE_EXFAT_EXFAT_SAVER_H_
