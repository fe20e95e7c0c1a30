// The NTFS side of the save worker: a file's data copied from the volume,
// from its record (resident data) or from its runs of clusters, with holes
// written as zeros, compressed units decompressed, and the bytes past the
// data's valid length written as zeros.
#ifndef UNDELEX_ENGINE_NTFS_NTFS_SAVER_H_
#define UNDELEX_ENGINE_NTFS_NTFS_SAVER_H_

#include <cstddef>
#include <vector>

#include "engine/ntfs/ntfs_scanner.h"
#include "engine/save/file_saver.h"
#include "engine/save/output_file.h"
#include "engine/save/piece_copy.h"

namespace undel::ntfs {

class NtfsSaver final : public FileSaver {
 public:
  // The volume must be open, with the geometry of the last scan.
  NtfsSaver(NtfsScanner& scanner, ErrorRecord& errors);

  uint64_t FileSize(const ResultNode& file) const override;
  bool CopyFileData(const ResultNode& file, const std::string& outputPath,
                    std::u16string_view shownName) override;
  uint64_t UnreadableBytes() const override {
    return copier_.unreadableBytes();
  }

 private:
  // Data kept in the file record: the entry's one extent holds the
  // record's sector and the value's offset in the record. The record is
  // read and its fix-ups applied before the value is written; a record that
  // cannot be read or fixed up is a failed save.
  bool WriteResident(const NtfsEntry& entry, const std::string& outputPath,
                     std::u16string_view shownName);
  // A file with no data: an empty file.
  bool WriteEmpty(const std::string& outputPath, std::u16string_view shownName);
  // Data in runs of clusters, copied up to the data size.
  bool WriteNonResident(const NtfsEntry& entry, const std::string& outputPath,
                        std::u16string_view shownName);

  // How the writing of a non-resident file's bytes ended.
  enum class DataEnd { kWritten, kStopped, kFailed, kDamaged };
  // Uncompressed data: extent by extent, a hole as zeros.
  DataEnd WriteExtents(const NtfsEntry& entry, uint64_t size, OutputFile& out,
                       uint64_t& written);
  // LZNT1-compressed data, one compression unit at a time: a unit with
  // all its clusters is stored as it is, a unit with fewer holds them
  // compressed, a unit without any is zeros.
  DataEnd WriteCompressedUnits(const NtfsEntry& entry, uint64_t size,
                               OutputFile& out, uint64_t& written);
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
