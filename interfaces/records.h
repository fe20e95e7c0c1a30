// The result records shared by the engine and its callers.
//
// A scan produces a tree of ResultNode records, each pointing at an
// NtfsEntry, FatEntry or ExfatEntry. Callers read these records in place through the pointers the
// engine hands out, so the layout is fixed: byte-packed, each field directly
// after the one before, every field trivially copyable. Text owned by a record
// is a pointer to NUL-terminated UTF-16 plus its length in code units.
//
// All records of one tree live in one arena owned by the engine; pointers stay
// valid until the next clear of that scanner (next scan start, ClearRecovery,
// a stopped scan, unload). Callers never free them.
#ifndef UNDELEX_INTERFACES_RECORDS_H_
#define UNDELEX_INTERFACES_RECORDS_H_

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

// Selection state of a node.
enum { kUnticked = 1, kPartlyTicked = 2, kTicked = 3 };

// Kind of the entries of a tree (ResultTree.entryKind).
// A FAT scan of an exFAT volume makes a tree of kExfatEntryKind.
enum { kNtfsEntryKind = 1, kFatEntryKind = 2, kExfatEntryKind = 3 };

// Text owned by a record: NUL-terminated UTF-16, `length` code units without
// the terminator. An empty text has length 0 (units may be null).
typedef struct OwnedText {
  const char16_t* units;
  uint32_t length;
} OwnedText;

// One run of clusters. NTFS: logical cluster number; FAT: first cluster of
// the run.
//
// NTFS extents whose startCluster is 2^63 or above are not runs of clusters:
// no volume reaches that far, so those values mark two other kinds of
// extent. Readers ask ExtentIsClusterRun before they read clusters.
// - A hole (sparse run): startCluster is kSparseStartCluster and
//   clusterCount the length of the hole in clusters; it reads as zeros.
// - Data kept inside a file record (resident): startCluster is
//   kResidentExtentFlag | the record's sector, and clusterCount is the byte
//   offset of the value in that record (ResidentExtent* below).
typedef struct Extent {
  uint64_t startCluster;
  uint64_t clusterCount;
} Extent;

#define kSparseStartCluster UINT64_MAX
#define kResidentExtentFlag (UINT64_C(1) << 63)

// True for an extent that is a run of clusters on the volume.
static inline int ExtentIsClusterRun(const Extent* extent) {
  return extent->startCluster < kResidentExtentFlag;
}
static inline int ExtentIsSparse(const Extent* extent) {
  return extent->startCluster == kSparseStartCluster;
}
static inline int ExtentIsResident(const Extent* extent) {
  return extent->startCluster != kSparseStartCluster &&
         (extent->startCluster & kResidentExtentFlag) != 0;
}
// The extent of a resident value: the record at `sector`, the value at
// byte `valueOffset` of it. Sectors from 2^63 - 1 up cannot be told apart
// from a hole and are never made.
static inline Extent MakeResidentExtent(uint64_t sector, uint64_t valueOffset) {
  Extent extent;
  extent.startCluster = kResidentExtentFlag | sector;
  extent.clusterCount = valueOffset;
  return extent;
}
// The sector of the record that holds a resident value.
static inline uint64_t ResidentExtentSector(const Extent* extent) {
  return extent->startCluster & ~kResidentExtentFlag;
}

// Item of the doubly linked extent list.
typedef struct ExtentItem {
  uint64_t ordinal;  // counted from 1
  struct ExtentItem* next;
  struct ExtentItem* prev;
  Extent* extent;
} ExtentItem;

typedef struct ExtentList {
  uint64_t extentCount;
  ExtentItem* firstExtent;
  ExtentItem* lastExtent;
  ExtentItem* extentCursor;
  Extent* lastAdded;
  // Clusters of the extents that the volume still marks free; for a live
  // file the same as totalClusters.
  uint64_t freeClusters;
  // Sum of clusterCount over the extents that are runs of clusters (holes
  // count neither here nor in freeClusters, so a file that is all hole has
  // 0 of 0); 1 for NTFS data kept inside the file record.
  uint64_t totalClusters;
  // NTFS: the data's length counted in file records.
  uint64_t mftRecordSpan;
  // NTFS: 1 when the file record is a folder (its data is not collected).
  uint8_t isFolderRecord;
} ExtentList;

// Entry of a FAT node.
typedef struct FatEntry {
  uint8_t isGenuine;  // 0 = a placeholder folder made up by the scanner
  ExtentList extents;
  uint8_t dirEntry[32];  // the raw 32-byte directory entry as on disk
  OwnedText longName;
  OwnedText shortName;
} FatEntry;

// Entry of an exFAT node: what its directory entry set (File, Stream
// Extension and File Name entries) says, decoded. It begins as FatEntry does
// (isGenuine, extents), so code that needs only those fields reads both
// kinds alike. GetpFileAttr hands out the entry itself as its metadata.
typedef struct ExfatEntry {
  uint8_t isGenuine;    // 0 = a placeholder folder made up by the scanner
  ExtentList extents;   // a run per fragment; first cluster 0 when empty
  // Times in FILETIME units (100 ns since 1601-01-01, UTC): the entry's
  // local time with its 10 ms part, less its UTC offset. An entry without
  // a valid offset kept the writer's local time; it is read in the local
  // time zone of the scan. 0 when the entry holds no valid time.
  uint64_t creationTime;
  uint64_t modificationTime;
  uint64_t accessTime;
  // The offsets from UTC the entry recorded, in minutes (-960..945, a
  // multiple of 15), and for each whether it was valid: bit 0 creation,
  // bit 1 modification, bit 2 access.
  int16_t creationUtcOffset;
  int16_t modificationUtcOffset;
  int16_t accessUtcOffset;
  uint8_t utcOffsetValid;
  uint16_t attributes;  // the File entry's attributes (0x10 = folder)
  // The Stream Extension's flags: bit 0 AllocationPossible, bit 1 NoFatChain.
  uint8_t streamFlags;
  uint64_t dataLength;       // the file's size in bytes
  uint64_t validDataLength;  // bytes from here to dataLength read as zeros
  uint64_t firstCluster;     // as the Stream Extension names it
  // 1 when the set checksum of the File entry matches the set's bytes.
  uint8_t setChecksumMatches;
  OwnedText name;
} ExfatEntry;

// Entry of an NTFS node.
typedef struct NtfsEntry {
  uint8_t hasFileName;
  ExtentList extents;  // runs of the unnamed $DATA attribute
  // Bytes 0..63 of the $FILE_NAME value: parent reference, creation,
  // modification, record-change and access times, allocated size, real size,
  // flags, reparse value. The size fields hold the $DATA sizes when known.
  uint8_t fileNameInfo[64];
  uint8_t nameLength;
  uint8_t nameSpace;
  uint32_t recordNumber;
  uint8_t isGenuine;
  uint64_t recordPosition;
  uint8_t isResident;
  OwnedText longName;   // POSIX or Win32 name
  OwnedText shortName;  // DOS or Win32-and-DOS name
  // Added after the fields above, which keep their offsets.
  // Valid data length of the unnamed non-resident $DATA (its initialized
  // size): the file's bytes from here to its size read as zeros, whatever
  // the clusters hold. UINT64_MAX while not known (no limit). Not used for
  // resident data.
  uint64_t initializedSize;
  // 0: the data is stored as it is. Otherwise it is LZNT1-compressed in
  // compression units of 2^compressionUnitShift clusters (the non-resident
  // $DATA header's compression-unit field; 4, units of 16 clusters, in
  // practice).
  uint8_t compressionUnitShift;
} NtfsEntry;

// One folder or file found by a scan.
typedef struct ResultNode {
  uint32_t childCount;
  uint8_t tick;  // kUnticked, kPartlyTicked or kTicked
  uint8_t hasChildren;
  uint8_t isDirectory;
  uint8_t isDeleted;
  uint8_t isListed;      // 0 = dropped by the scanner, not part of the result
  uint8_t holdsDeleted;  // a listed deleted file lies somewhere below
  struct ResultNode* nextCreated;
  struct ResultNode* prevCreated;
  struct ResultNode* parent;
  struct ResultNode* firstChild;
  struct ResultNode* lastChild;
  struct ResultNode* nextSibling;
  struct ResultNode* prevSibling;
  void* entry;  // NtfsEntry, FatEntry or ExfatEntry, by the tree's entryKind
} ResultNode;

typedef struct ResultTree {
  ResultNode* firstRoot;
  ResultNode* lastRoot;
  uint64_t nodeCount;
  int32_t entryKind;  // kNtfsEntryKind, kFatEntryKind or kExfatEntryKind
  ResultNode* firstCreated;
  ResultNode* lastCreated;
} ResultTree;

#pragma pack(pop)

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // UNDELEX_INTERFACES_RECORDS_H_
