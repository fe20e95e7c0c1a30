// The NTFS side of the save worker and of a read in place: a file's data
// produced from the volume, from its record (resident data) or from its
// runs of clusters, with holes as zeros, compressed units decompressed, and
// the bytes past the data's valid length as zeros.
#ifndef UNDELEX_ENGINE_NTFS_NTFS_SAVER_H_
#define UNDELEX_ENGINE_NTFS_NTFS_SAVER_H_

#include <cstddef>
#include <vector>

#include "engine/ntfs/ntfs_scanner.h"
#include "engine/save/file_saver.h"
#include "engine/save/piece_copy.h"

namespace undel::ntfs {

class NtfsSaver final : public FileSaver {
 public:
  // The volume must be open, with the geometry of the last scan.
  NtfsSaver(NtfsScanner& scanner, ErrorRecord& errors);

  uint64_t FileSize(const ResultNode& file) const override;
  DataEnd WriteFileData(const ResultNode& file, ByteSink& sink) override;
  uint64_t UnreadableBytes() const override {
    return copier_.unreadableBytes();
  }

 private:
  // Data kept in the file record: the entry's one extent holds the
  // record's sector and the value's offset in the record. The record is
  // read and its fix-ups applied before the value is handed over; a record
  // that cannot be read or fixed up fails the file.
  DataEnd WriteResident(const NtfsEntry& entry, ByteSink& sink);

  // Uncompressed data: extent by extent, a hole as zeros.
  DataEnd WriteExtents(const NtfsEntry& entry, uint64_t size, ByteSink& sink,
                       uint64_t& written);
  // LZNT1-compressed data, one compression unit at a time: a unit with
  // all its clusters is stored as it is, a unit with fewer holds them
  // compressed, a unit without any is zeros.
  DataEnd WriteCompressedUnits(const NtfsEntry& entry, uint64_t size,
                               ByteSink& sink, uint64_t& written);
  // Reads the clusters of `runs` one after the other into the front of
  // stored_; a failed read leaves zeros, its error recorded by the reader.
  void ReadUnitClusters(const std::vector<Extent>& runs);

  NtfsScanner& scanner_;
  ErrorRecord& errors_;
  PieceCopier copier_;
  std::vector<std::byte> record_;
  std::vector<std::byte> stored_;  // one compression unit as stored
  std::vector<std::byte> unit_;    // the same unit decompressed
};

}  // namespace undel::ntfs

#endif  // UNDELEX_ENGINE_NTFS_NTFS_SAVER_H_
