/*
 * Turns a found item's raw metadata block into display dates and a size. NTFS blocks go through
 * the $FILE_NAME field reader and FAT blocks through the directory entry reader. exFAT entries are
 * copied into an ExfatEntry first. IsBrokenExfatSet reads the same kind of copy to flag a genuine
 * entry whose set checksum does not match.
 */
#include "console/lists/ItemMetadata.h"

#include <cstring>

#include "console/support/ConsoleHelpers.h"
#include "interfaces/entry_fields.h"
#include "interfaces/records.h"

ItemMetadata ReadExfatMetadata(const void* exfatEntry) {
  ItemMetadata metadata;
  if (exfatEntry == nullptr) return metadata;
  // A copy: the record is byte-packed.
  ExfatEntry entry;
  std::memcpy(&entry, exfatEntry, sizeof entry);
  metadata.created = FormatFileTime(entry.creationTime);
  metadata.modified = FormatFileTime(entry.modificationTime);
  metadata.size = entry.dataLength;
  return metadata;
}

bool IsBrokenExfatSet(const void* exfatEntry) {
  if (exfatEntry == nullptr) return false;
  ExfatEntry entry;
  std::memcpy(&entry, exfatEntry, sizeof entry);
  // Only genuine entries are judged; an entry that is not genuine reports false whatever its
  // checksum.
  return entry.isGenuine != 0 && entry.setChecksumMatches == 0;
}

ItemMetadata ReadItemMetadata(const void* rawMetadata, bool scanNtfs) {
  ItemMetadata metadata;
  if (rawMetadata == nullptr) return metadata;
  // scanNtfs alone picks the reader here; ReadFoundItem sends exFAT entries to ReadExfatMetadata
  // instead.
  if (scanNtfs) {
    const undel::FileNameInfoFields fields =
        undel::ReadFileNameInfoAt(rawMetadata);
    metadata.created = FormatFileTime(fields.created);
    metadata.modified = FormatFileTime(fields.modified);
    metadata.size = fields.realSize;
  } else {
    const undel::DirEntryFields fields = undel::ReadDirEntryAt(rawMetadata);
    metadata.created = FormatDosDateTime(fields.createDate, fields.createTime);
    metadata.modified = FormatDosDateTime(fields.writeDate, fields.writeTime);
    metadata.size = fields.size;
  }
  return metadata;
}
