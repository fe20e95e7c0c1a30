// The dates and the size of a found item, read from the raw metadata block
// that GetpFileAttr hands out: the $FILE_NAME bytes of an NTFS entry, the
// 32-byte directory entry of a FAT entry, or an exFAT entry itself.
#ifndef UNDELEX_CONSOLE_LISTS_ITEMMETADATA_H_
#define UNDELEX_CONSOLE_LISTS_ITEMMETADATA_H_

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

// The same for an exFAT entry (what GetpFileAttr hands out for a tree of
// kExfatEntryKind): its UTC times shown in local time, its 64-bit size.
ItemMetadata ReadExfatMetadata(const void* exfatEntry);

// Whether an exFAT entry's set checksum failed: its grade is then at most
// "Poor", since the set may be pieces of two.
bool IsBrokenExfatSet(const void* exfatEntry);

#endif  // UNDELEX_CONSOLE_LISTS_ITEMMETADATA_H_
