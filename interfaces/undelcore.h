// The engine's exported functions (libundelcore.so).
//
// Conventions shared by every export:
// - C linkage; each returns a one-byte boolean (1 = done / true, 0 = refused)
//   unless its comment says otherwise. No exception crosses this boundary.
// - Text arguments are NUL-terminated UTF-16; a null text counts as empty.
// - Where text comes back, the caller passes the address of a variable that
//   holds a pointer to its own buffer of at least kUndelTextBuffer code units
//   (kUndelFsNameBuffer for file-system names); the engine copies at most
//   one unit less than that and a terminating NUL.
// - Exports that read results act on the scanner chosen by SetNtfs; setters
//   of settings write both scanners.
// - All exports are called from one thread (the caller's), except
//   ReadFoundFile, which may be called from several threads at once, while
//   other exports run on the caller's thread, and while a save runs; and
//   GetDictionaryName and GetpFileAttr, which only read a finished tree and
//   may be called from several threads at once while nothing else runs (the
//   command line lists a large tree on several threads). The engine runs
//   its scans and saves on worker threads of its own.
#ifndef UNDELEX_INTERFACES_UNDELCORE_H_
#define UNDELEX_INTERFACES_UNDELCORE_H_

#include <stdint.h>

#include "records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define UNDEL_API __attribute__((visibility("default")))

enum { kUndelTextBuffer = 1001, kUndelFsNameBuffer = 101 };

// ---- Engine selection, scan start and control -----------------------------

// Chooses the scanner that answers the shared exports: non-zero = NTFS,
// 0 = FAT. Always 1.
UNDEL_API uint8_t SetNtfs(uint8_t isNtfs);

// Starts an NTFS scan worker on `volumePath` (a block device or an image
// file). `rootName` names the root folder of the result. deepScan 1 adds the
// free-cluster pass; unformatMode 1 looks for an older master file table.
// Returns 0 while a previous scan worker of the NTFS scanner is still active
// (that worker is then asked to stop) or when no thread could be made.
UNDEL_API uint8_t ProcNtfs(const char16_t* rootName, const char16_t* volumePath,
                           uint8_t deepScan, uint8_t unformatMode);
// The same for the FAT scanner, which reads FAT12, FAT16, FAT32 and exFAT
// volumes: the boot sector says which. A scan of an exFAT volume makes a tree
// of kExfatEntryKind (ResultTree.entryKind; records.h); deepScan 1 adds the
// sweep of the free clusters for the entry sets of lost folders, which also
// finds what a quick format (mkfs.exfat) left.
UNDEL_API uint8_t ProcFat(const char16_t* rootName, const char16_t* volumePath,
                          uint8_t deepScan);
// Discards the results of both scanners. Always 1.
UNDEL_API uint8_t ClearRecovery(void);

UNDEL_API uint8_t NtfsPause(void);
UNDEL_API uint8_t NtfsContinue(void);
UNDEL_API uint8_t NtfsStop(void);
UNDEL_API uint8_t FatPause(void);
UNDEL_API uint8_t FatContinue(void);
UNDEL_API uint8_t FatStop(void);

// Save-worker control; each also exists under a name with the suffix 1.
UNDEL_API uint8_t NtfsSavePause(void);
UNDEL_API uint8_t NtfsSaveContinue(void);
UNDEL_API uint8_t NtfsSaveStop(void);
UNDEL_API uint8_t FatSavePause(void);
UNDEL_API uint8_t FatSaveContinue(void);
UNDEL_API uint8_t FatSaveStop(void);
UNDEL_API uint8_t NtfsSavePause1(void);
UNDEL_API uint8_t NtfsSaveContinue1(void);
UNDEL_API uint8_t NtfsSaveStop1(void);
UNDEL_API uint8_t FatSavePause1(void);
UNDEL_API uint8_t FatSaveContinue1(void);
UNDEL_API uint8_t FatSaveStop1(void);

// Scan progress of the active scanner: position (never above the end), end,
// files found, folders found, the name found last, phase (0 starting,
// 1 first pass, 2 second pass) and 1 when no scan worker is active.
// Always 1.
UNDEL_API uint8_t GetProgress(uint64_t* position, uint64_t* end,
                              uint64_t* filesFound, uint64_t* foldersFound,
                              char16_t** lastFoundName, int32_t* phase,
                              uint8_t* finished);
// Save progress of the active scanner: position within the item being
// written (never above its end), that end, files saved, folders created, the
// item being written and 1 when no save worker is active. Always 1.
UNDEL_API uint8_t GetProgressSave(uint64_t* position, uint64_t* end,
                                  uint64_t* filesSaved,
                                  uint64_t* foldersCreated, char16_t** itemName,
                                  uint8_t* finished);

// The engine's last recorded failure: its code (0 = none; an errno value, or
// 1023..1029 for NTFS, 1029 being a compressed file whose data could not be
// decompressed, and 2815..2820 for FAT and exFAT, 2815 for an exFAT volume
// whose boot regions are both refused, with a text naming the field; 3001 a
// whole disk given where a volume was expected; 3002 a rescue map refused;
// 3003 a source that went away while it was read: the scan ends failed,
// keeping what it found, and every file a save had left fails) and its
// text. Always 1.
UNDEL_API uint8_t GetLastEngineError(int32_t* code, char16_t** text);

// What the active scanner's last scan could not read or use, by kind
// (GetScanDamage).
enum {
  // Sectors of the volume the scan needed but could not read (read errors,
  // an image cut short, areas a rescue map marks as not rescued). A sector
  // that failed more than once counts once; what lies beyond the size the
  // volume's boot sector gives is not counted.
  kScanDamageUnreadableSectors = 1,
  // exFAT: 1 when the boot region's checksum (its sector 11) does not match
  // the sectors it covers; the scan goes on with the region's fields, each
  // checked on its own.
  kScanDamageBootChecksumMismatch = 2,
  // exFAT: 1 when the main boot region was refused or could not be read and
  // the backup one (sectors 12 to 23) was used.
  kScanDamageBackupBootRegionUsed = 3,
  // The metadata records the scan went through: NTFS file records of the
  // $MFT walk, the 32-byte directory entries of the FAT and exFAT folder
  // walks.
  kScanDamageRecordsRead = 4,
  // Of those, the NTFS file records that could not be read (0 for FAT,
  // whose unreadable folders count as unreadable sectors alone).
  kScanDamageUnreadableRecords = 5,
  // Of those, the NTFS file records refused as damaged: a header field, the
  // fix-ups, an attribute, a name or the runs failed their check. Slots
  // that hold no record (no "FILE" signature) are not counted.
  kScanDamageCorruptRecords = 6,
  // FAT12/16/32 and exFAT: cluster chains of live files and folders that
  // ended before an end-of-chain value (at a free or reserved entry, the
  // bad-cluster mark or a value outside the volume) or, on exFAT, before the
  // length the entry gives.
  kScanDamageBrokenChains = 7,
  // Chains that came back to a cluster they had passed (FAT, exFAT), and
  // NTFS folders whose parent references formed a loop: each loop is cut
  // once, where it was met.
  kScanDamageLoopsCut = 8
};
// Writes the count of `kind` for the active scanner's last scan (0 after a
// clear). May be called while the scan runs; the counts only grow. 1, or 0
// (and a count of 0) for a kind this engine does not know.
UNDEL_API uint8_t GetScanDamage(int32_t kind, uint64_t* count);

// The NTFS file records the active scanner's last scan refused as corrupt
// (kScanDamageCorruptRecords), by the field whose check failed, one field
// per `index` from 0 in the order of the fields' names: writes the field's
// name as the engine's error texts give it ("bytes in use", "update
// sequence") and how many records it refused. 1, or 0 past the last field
// (nothing written).
UNDEL_API uint8_t GetCorruptRecordField(uint32_t index, char16_t** field,
                                        uint64_t* count);

// A diagnostic that has no window to show on this platform. Always 1.
UNDEL_API uint8_t TestAA(void);

// A GNU ddrescue map file (mapfile, or logfile before ddrescue 1.20) of
// the source that `volumePath` names (a device or image file, or a
// partition path of one: the map then describes the whole source, and its
// positions count from the source's start). The scans started afterwards
// read that source as the rescue left it: bytes of every block not marked
// finished ('+') read as failed reads (EIO), so the scans skip them as
// unreadable, the clusters of found entries that lie there stop counting
// as free (the grade falls), and saves of those scans' results write zeros
// for them and report the file kSaveUnreadable with the byte count. Scans
// of another source read it as it is. A null or empty `mapFile` removes the
// map. Returns 0, with no map in place, when the source or the map cannot
// be read (an errno value in GetLastEngineError; EINVAL when the source is
// neither a block device nor a file, or the map is not a file), or the map
// does not parse or ends before the source does (code 3002 with a text that
// names the line: "line 7: block does not start where the one before ended
// (...)"); a map that runs past the source's end is normal (the rescue
// stopped before writing the end of its image).
UNDEL_API uint8_t SetSourceMap(const char16_t* volumePath,
                               const char16_t* mapFile);

// ---- Result tree ------------------------------------------------------------

// Writes the first top-level node; 1 when the tree holds nodes, else 0 (and
// a null node).
UNDEL_API uint8_t GetTreeFirst(ResultNode** firstRoot);
// The kind of the active scanner's entries (kNtfsEntryKind, kFatEntryKind
// or kExfatEntryKind): how the records of its tree are laid out. The FAT
// scanner's kind follows the volume its last scan read. Always 1.
UNDEL_API uint8_t GetTreeEntryKind(int32_t* entryKind);
// The display name of an entry: its long name, else its short name, else
// "$Unknow Folder". Always 1.
UNDEL_API uint8_t GetDictionaryName(void* entry, char16_t** name);
// The entry's raw metadata (FAT directory entry or NTFS $FILE_NAME bytes;
// for exFAT the ExfatEntry itself, whose fields are decoded already),
// its extent list, free and total clusters, and its first cluster.
UNDEL_API uint8_t GetpFileAttr(void* entry, void** rawMetadata,
                               ExtentList** extents, uint64_t* freeClusters,
                               uint64_t* totalClusters, uint64_t* firstCluster);
// The tick of a node (kUnticked, kPartlyTicked, kTicked).
UNDEL_API uint8_t GetnSelect(ResultNode* node, uint8_t* tick);
// Sets the tick of a node and its subtree (state 0 toggles) and updates the
// ancestors.
UNDEL_API uint8_t ClickNtfsNode(ResultNode* node, uint8_t state);
// Refreshes a node's parent from the node (the NTFS scanner toggles the node
// first).
UNDEL_API uint8_t ClickNode(ResultNode* node);

// ---- Drives and volumes -----------------------------------------------------

// Volume paths. Every export that takes a volume path (ProcNtfs, ProcFat,
// GetDriverInfo, CheckCurrentDriver) takes a mount point, a block device, a
// disk image file, or a volume inside a whole disk or disk image:
//   SOURCE/partition-N    partition N of SOURCE's partition table, numbered
//                         as Linux and fdisk number them: MBR primaries 1-4,
//                         logical partitions from 5; GPT the entry number
//   SOURCE/offset-BYTES   the volume starting BYTES into SOURCE (one that no
//                         table lists), up to SOURCE's end
// where SOURCE is an image file or a block device. No real file can have
// such a path (nothing lies below a regular file or a device node), so the
// form is taken only when SOURCE itself is a regular file or a block device.
// The volume is read within the partition: offsets start at its first byte,
// reads past its end fail, its size is the partition's length. A partition
// that the table lets run past the end of SOURCE is read up to SOURCE's
// end; one that starts past the end is not a volume. A scan of a whole disk
// with a partition table fails with code 3001 and a text naming its
// partitions ("GPT disk: 2 partitions, none NTFS or FAT: 1 ext4, 2 swap").

// Partition states of GetPartitionInfo.
enum {
  kUndelPartitionInside = 0,     // wholly inside the source: a volume
  kUndelPartitionTruncated = 1,  // runs past the source's end: a volume of
                                 // the part that is there
  kUndelPartitionPastEnd = 2,    // starts past the source's end: not read
  kUndelPartitionExtended = 3,   // an MBR extended partition: the container
                                 // of the logical ones, not a volume
};

// Entry `index` (0 on, in the order of the partition numbers) of the
// partition table of `source`, a whole disk's block device or image file:
// the table's kind ("MBR" or "GPT"; kUndelFsNameBuffer), the partition's
// number, the volume path that names it ("SOURCE/partition-N"), what it
// holds ("NTFS", "FAT", "FAT32", another file system's name, or "" when
// nothing is recognised or it is not a volume; kUndelFsNameBuffer), its
// start and length in bytes (the length cut at the source's end) and its
// state (kUndelPartition…). Any output may be null. 0 when `source` cannot
// be read, holds a file system from its first sector on (it is a volume,
// not a disk) or no partition table, or has no entry `index`.
UNDEL_API uint8_t GetPartitionInfo(const char16_t* source, uint32_t index,
                                   char16_t** tableKind, uint32_t* number,
                                   char16_t** volumePath, char16_t** fsName,
                                   uint64_t* startBytes, uint64_t* lengthBytes,
                                   uint8_t* state);

UNDEL_API uint8_t GetDriverList(void** cursor);
UNDEL_API uint8_t GetDriverName(void** cursor, char16_t** name);
UNDEL_API uint8_t GetDriverInfo(const char16_t* mountPoint,
                                char16_t** volumeName, char16_t** fsName,
                                uint64_t* totalBytes, uint64_t* freeToCaller,
                                uint64_t* freeBytes);
UNDEL_API uint8_t GetVolume(const char* path, char** buffer, uint32_t length);
UNDEL_API uint8_t CheckCurrentDriver(const char16_t* path);
UNDEL_API uint8_t CheckAdmin(void);

// ---- Filters
// ------------------------------------------------------------------

UNDEL_API uint8_t SetMinFilesize(uint32_t low, uint32_t high);
UNDEL_API uint8_t SetMaxFilesize(uint32_t low, uint32_t high);
UNDEL_API uint8_t SetMinCreatefile(uint32_t low, uint32_t high);
UNDEL_API uint8_t SetMaxCreatefile(uint32_t low, uint32_t high);
UNDEL_API uint8_t SetMinModifyfile(uint32_t low, uint32_t high);
UNDEL_API uint8_t SetMaxModifyfile(uint32_t low, uint32_t high);
UNDEL_API uint8_t GetMinFile(int64_t* value);
UNDEL_API uint8_t GetMaxFile(int64_t* value);
UNDEL_API uint8_t GetMinCreatefile(int64_t* value);
UNDEL_API uint8_t GetMaxCreatefile(int64_t* value);
UNDEL_API uint8_t GetMinModifyfile(int64_t* value);
UNDEL_API uint8_t GetMaxModifyfile(int64_t* value);
UNDEL_API uint8_t SetFilterList(const char16_t* masks);
UNDEL_API uint8_t GetFilterHeader(void** cursor);
// `buffer` is the caller's buffer itself (kUndelTextBuffer units).
UNDEL_API uint8_t GetFilterList(void** cursor, char16_t* buffer);
UNDEL_API uint8_t FilterNtfsTreeNode(ResultNode* node);
UNDEL_API uint8_t isFilterOK(ResultNode* node);

// ---- Save requests and space estimates
// ----------------------------------------

UNDEL_API uint8_t SaveDeleteFile(const char16_t* targetFolder);
UNDEL_API uint8_t SaveMenuFile(const char16_t* targetFolder, ResultNode* node,
                               int32_t includeLive);
UNDEL_API uint8_t SaveDeleteFile1(const char16_t* targetFolder,
                                  uint32_t listHandle, int32_t tickColumn,
                                  int32_t pathColumn, int32_t spareColumn,
                                  int32_t nodeColumn, int32_t tickValue);
UNDEL_API uint8_t GetSaveSize(const char16_t* targetFolder, ResultNode* node,
                              uint64_t* estimate);
UNDEL_API uint8_t GetSaveSize1(const char16_t* targetFolder, int32_t unused,
                               uint64_t* estimate, uint32_t listHandle,
                               int32_t tickColumn, int32_t pathColumn,
                               int32_t spareColumn, int32_t nodeColumn,
                               int32_t tickValue);
UNDEL_API uint8_t SetAutoRename(uint8_t autoRename);
// Returns the active scanner's rename rule itself (1 = rename, 0 = replace).
UNDEL_API uint8_t GetAutoRename(void);
// Whether saves give recovered files and folders the modification and access
// times their volume recorded (1, the setting at start-up) or leave them the
// time of saving (0). NTFS times are those of $STANDARD_INFORMATION (UTC);
// FAT times are the entry's write date and time and its access date, read
// as local time. An item whose volume recorded no time (0, or an impossible
// FAT date) keeps the time of saving, and so do the folders a scanner makes
// up ("$Unknow Folder", Dir<N>) and the folders made for the rows of a list
// save (SaveDeleteFile1), which stand for no one folder. A folder gets its
// times once everything inside it is written. Sets both scanners; 1.
UNDEL_API uint8_t SetKeepTimes(uint8_t keepTimes);
// Returns the active scanner's times setting (1 = keep, 0 = time of saving).
UNDEL_API uint8_t GetKeepTimes(void);
// The number of items of the active scanner's last save whose recorded times
// could not be set on them. Such an item keeps the time of saving and still
// counts as saved; nothing goes to the error record. Always 1.
UNDEL_API uint8_t GetTimesNotSet(uint64_t* count);
// Where the active scanner's last save wrote `file`: its path relative to
// that save's target folder, levels joined with '/', as NUL-terminated
// UTF-16. It differs from the listed name when the renaming of existing
// names chose another one, or when a name too long for Linux (over 255 bytes
// in UTF-8) was shortened. Returns the path's length in code units without
// the NUL, 0 when that save did not write the file (or it failed); the path
// is copied only when it fits `bufferUnits` with its NUL, so a caller can
// ask again with a buffer of the returned length + 1. May be called while
// the save runs (it answers what was written so far). The paths go when the
// next save starts or the results are cleared.
UNDEL_API uint32_t GetSavedPath(ResultNode* file, char16_t* buffer,
                                uint32_t bufferUnits);

// What the active scanner's last save did with `file` (GetSaveOutcome).
enum {
  kSaveNotTried = 0,    // the save did not reach the file
  kSaveComplete = 1,    // written in full from clusters still its own
  kSaveReused = 2,      // written in full, but some of its clusters now
                        // belong to other files or folders: the content is
                        // probably damaged
  kSaveUnreadable = 3,  // written, but `unreadableBytes` of it could not be
                        // read: zeros stand for them, or, past the end of
                        // the source (an image cut short), they are left out
  kSaveFailed = 4       // not written (nothing of it stays); `errorText` says
                        // why
};
// The outcome of `file` in the last save (one of the values above), its
// unreadable byte count, and for a failed file the error text (into the
// caller's buffer, as every text). May be called while the save runs. The
// outcomes go when the next save starts or the results are cleared.
// Always 1.
UNDEL_API uint8_t GetSaveOutcome(ResultNode* file, int32_t* outcome,
                                 uint64_t* unreadableBytes,
                                 char16_t** errorText);
// The files the active scanner's last save reached, in the order it reached
// them: writes the `index`-th (from 0) and answers 1, or null and 0 past the
// last. Every file a save was asked for is reached unless it was stopped
// (a file below a folder that could not be made is reached and failed).
// With GetSaveOutcome a caller lists what a save did without walking the
// tree again. May be called while the save runs.
UNDEL_API uint8_t GetSavedFile(uint64_t index, ResultNode** file);

// ---- Reading found files in place ------------------------------------------

// Reads up to `length` bytes of the data of `file`, a file node of the
// active scanner's current tree (live or deleted), from byte `offset` on,
// into `buffer`: exactly the bytes a save of the file writes there, made by
// the same code (holes, bytes past the valid data length and what cannot be
// read as zeros, compressed data decompressed). Nothing is written anywhere.
// `bytesRead` gets the bytes placed: `length`, or fewer where the file ends
// (0 from its end on) or where a save would end it early (its data runs past
// the end of an image cut short). `unreadableBytes` gets how many of the
// bytes in the range could not be read (zeros stand for them, or they are
// left out past the source's end), as GetSaveOutcome counts them for a
// save; for compressed data, the unreadable stored bytes of the units the
// range touches.
// Returns 0, or an error code with nothing placed:
//   EINVAL  a null file, or a null buffer with a length
//   EBUSY   a scan of the active scanner is running
//   ESTALE  `file` is not a node of the current tree (its tree was cleared)
//   EISDIR  `file` is a folder
//   EBADF   the volume is not open
//   1029    the range touches compressed data that does not decompress
//   3003    the source went away while it was read
//   EIO     another reason a save would fail the file (a record that
//           cannot be read or fixed up); other errno values of the reads
// Safe to call from several threads at once, beside the other exports, and
// while a save runs; a clear of the results (ClearRecovery, a scan start)
// waits until the reads under way have ended. The engine's last-error
// record is left alone (the volume's read errors aside).
UNDEL_API int32_t ReadFoundFile(const ResultNode* file, uint64_t offset,
                                void* buffer, uint32_t length,
                                uint32_t* bytesRead, uint64_t* unreadableBytes);

// 1 when some clusters of the deleted `file` now belong to something
// written since (the volume no longer marks them free, clusters a rescue
// map marks unread aside): its data read or recovered is probably not what
// it held. This is the rule behind the save outcome kSaveReused. 0 for a
// live file, a folder, a node not of the current tree, and during a scan.
UNDEL_API uint8_t FoundFileReused(const ResultNode* file);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // UNDELEX_INTERFACES_UNDELCORE_H_
