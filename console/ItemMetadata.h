// The dates and the size of a found item, read from the raw metadata block
// that GetpFileAttr hands out: the $FILE_NAME bytes of an NTFS entry or the
// 32-byte directory entry of a FAT entry.
#ifndef UNDELEX_CONSOLE_ITEMMETADATA_H_
#define UNDELEX_CONSOLE_ITEMMETADATA_H_

#include <QString>
#include <cstdint>

struct ItemMetadata {
  QString created;  // "2022-03-14 16:40:30"
  QString modified;
  uint64_t size = 0;
};

// Reads `rawMetadata` (64 bytes for NTFS, 32 for FAT; null gives empty
// texts and size 0). NTFS times become local time; FAT words are shown as
// written.
ItemMetadata ReadItemMetadata(const void* rawMetadata, bool scanNtfs);

#endif  // UNDELEX_CONSOLE_ITEMMETADATA_H_
