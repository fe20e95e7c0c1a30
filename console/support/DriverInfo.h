// The engine's answers about one drive, image or volume (GetDriverInfo) and
// about its last failure (GetLastEngineError), as Qt texts.
#ifndef UNDELEX_CONSOLE_SUPPORT_DRIVERINFO_H_
#define UNDELEX_CONSOLE_SUPPORT_DRIVERINFO_H_

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct DriverInfo {
  QString volumeName;  // the device or image path the scan reads
  QString fileSystem;  // "NTFS", "FAT", "FAT32", or another name
  uint64_t totalBytes = 0;
  uint64_t freeToCaller = 0;  // free bytes available to the user
  uint64_t freeBytes = 0;
};

// GetDriverInfo for a row caption (a mount point, a device or an image
// path); nothing when the engine refuses it.
std::optional<DriverInfo> QueryDriverInfo(const QString& caption);

// An NTFS or FAT partition of a whole disk or disk image
// (GetPartitionInfo).
struct DiskPartition {
  uint32_t number = 0;  // as Linux and fdisk number it
  QString volumePath;   // "disk.img/partition-2", for the engine
};
// The NTFS and FAT partitions of the partition table of `source`, in the
// order of their numbers; none when it has no table.
std::vector<DiskPartition> ScannablePartitions(const QString& source);

// How the drive list shows a partition: "disk.img, partition 2".
QString PartitionCaption(const QString& source, uint32_t number);
// The caption of an item of the engine's drive list: a partition path
// ("/dev/loop0/partition-1", a disk whose partitions the kernel does not
// show) as PartitionCaption shows it, any other item as it is.
QString DriveCaption(const QString& item);

struct EngineError {
  int32_t code = 0;  // 0: none
  QString text;
};
EngineError LastEngineError();

// What the user is told about a failed scan: the engine's text, after
// LabAdmin when the device could not be read for lack of rights (EACCES,
// EPERM).
QString EngineErrorMessage(const EngineError& error);

#endif  // UNDELEX_CONSOLE_SUPPORT_DRIVERINFO_H_
