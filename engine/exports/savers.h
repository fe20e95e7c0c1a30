// The file-system side of saves and reads in place: the saver that produces
// the bytes of a scanner's files.
#ifndef UNDELEX_ENGINE_EXPORTS_SAVERS_H_
#define UNDELEX_ENGINE_EXPORTS_SAVERS_H_

#include <memory>

#include "engine/engine.h"
#include "engine/error_record.h"
#include "engine/save/file_saver.h"

namespace undel {

// A saver for the files of `scanner`'s tree (NTFS, FAT or exFAT, as its
// tree's kind says), recording its failures in `errors`. The volume must be
// open, with the geometry of the last scan.
std::unique_ptr<FileSaver> MakeSaver(Engine& engine, Scanner& scanner,
                                     ErrorRecord& errors);

}  // namespace undel

#endif  // UNDELEX_ENGINE_EXPORTS_SAVERS_H_
