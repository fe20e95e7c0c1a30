// The two system files every reader of an NTFS volume needs first: the
// $MFT's own extents (record 0) and the extents of the cluster allocation
// bitmap $Bitmap (record 6). Shared by the scanner and by the volume
// queries that count free clusters.
#ifndef UNDELEX_ENGINE_NTFS_SYSTEM_FILES_H_
#define UNDELEX_ENGINE_NTFS_SYSTEM_FILES_H_

#include <cstdint>
#include <optional>

#include "engine/ntfs/boot_sector.h"
#include "engine/ntfs/mft_map.h"
#include "engine/ntfs/record_decoder.h"
#include "engine/ntfs/record_source.h"
#include "interfaces/records.h"

namespace undel::ntfs {

// The number of records in an $MFT of `clusters` clusters. nullopt when
// that is not a whole number of records or more than the volume holds (a
// damaged run: the count sizes the scan's tables before any record is
// read). Records past the end of the source (`sourceBytes`, 0 when
// unknown) cannot be read and are not counted.
std::optional<uint64_t> MftRecordCount(uint64_t clusters,
                                       const NtfsGeometry& geometry,
                                       uint64_t sourceBytes);

// Reads the record of a system file at `sector` from `source` and decodes
// it with `decoder` (RecordDecoder::DecodeSystemRecord): its unnamed data's
// extents go into `list`. "unreadable" when the record cannot be read.
DecodeResult ReadSystemRecord(RecordDecoder& decoder, RecordSource& source,
                              const NtfsGeometry& geometry, uint64_t sector,
                              ExtentList& list);

// Reads record 0 from `source` and fills `mft` with the $MFT's extents and
// record count (MftRecordCount, with the source's size `sourceBytes`).
// False when the record cannot be read or accepted, or its data is not a
// whole number of records inside the volume.
bool LoadMftExtents(RecordDecoder& decoder, RecordSource& source,
                    const NtfsGeometry& geometry, uint64_t sourceBytes,
                    MftMap& mft);

// Reads record 6 from `source` into `extents` and checks that the
// bitmap's size fits the volume: no larger than one bit per cluster needs
// (with some slack for rounding), nor than the volume that holds it
// (`volumeBytes`, 0 when unknown). False when the record cannot be read or
// the size does not fit.
bool FindVolumeBitmap(RecordDecoder& decoder, RecordSource& source,
                      const NtfsGeometry& geometry, const MftMap& mft,
                      uint64_t volumeBytes, ExtentList& extents);

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_SYSTEM_FILES_H_
