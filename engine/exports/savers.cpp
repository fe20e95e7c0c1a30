/*
 * Picks the saver by scanner identity first: the NTFS scanner always gets the NTFS saver; any
 * other scanner gets the exFAT saver when its tree holds exFAT entries, and the FAT saver
 * otherwise.
 */
#include "engine/exports/savers.h"

#include "engine/exfat/exfat_saver.h"
#include "engine/fat/fat_saver.h"
#include "engine/ntfs/ntfs_saver.h"

namespace undel {

std::unique_ptr<FileSaver> MakeSaver(Engine& engine, Scanner& scanner,
                                     ErrorRecord& errors) {
  if (&scanner == &engine.ntfsScanner()) {
    return std::make_unique<ntfs::NtfsSaver>(engine.ntfsScanner(), errors);
  }
  if (scanner.results().entryKind() == kExfatEntryKind) {
    return std::make_unique<exfat::ExfatSaver>(
        scanner.volumeReader(), engine.fatScanner().exfatGeometry(), errors);
  }
  return std::make_unique<fat::FatSaver>(engine.fatScanner(), errors);
}

}  // namespace undel
