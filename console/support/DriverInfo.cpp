/*
 * Turns the engine's C-style calls into Qt values. Each query hands the engine zeroed char16_t
 * buffers through pointer-to-pointer arguments, then reads the text back from those buffers after
 * the call. QueryDriverInfo and ScannablePartitions ask about drives. PartitionCaption and
 * DriveCaption build the drive list's captions. LastEngineError and EngineErrorMessage turn the
 * engine's last failure into what the user reads.
 */
#include "console/support/DriverInfo.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

#include "console/support/TextTable.h"
#include "interfaces/undelcore.h"

std::optional<DriverInfo> QueryDriverInfo(const QString& caption) {
  const std::u16string name = caption.toStdU16String();
  char16_t volumeBuffer[kUndelTextBuffer] = {};
  char16_t fsBuffer[kUndelFsNameBuffer] = {};
  char16_t* volume = volumeBuffer;
  char16_t* fileSystem = fsBuffer;
  DriverInfo info;
  if (!GetDriverInfo(name.c_str(), &volume, &fileSystem, &info.totalBytes,
                     &info.freeToCaller, &info.freeBytes)) {
    return std::nullopt;
  }
  info.volumeName = QString::fromUtf16(volumeBuffer);
  info.fileSystem = QString::fromUtf16(fsBuffer);
  return info;
}

std::vector<DiskPartition> ScannablePartitions(const QString& source) {
  const std::u16string path = source.toStdU16String();
  std::vector<DiskPartition> partitions;
  // The index counts up until GetPartitionInfo refuses one, and that first refusal ends the list;
  // entries before it that are not volumes, or have another file system, are skipped, not ended
  // on.
  for (uint32_t index = 0;; ++index) {
    char16_t volumeBuffer[kUndelTextBuffer] = {};
    char16_t fsBuffer[kUndelFsNameBuffer] = {};
    char16_t* volume = volumeBuffer;
    char16_t* fileSystem = fsBuffer;
    DiskPartition partition;
    uint8_t state = 0;
    if (!GetPartitionInfo(path.c_str(), index, nullptr, &partition.number,
                          &volume, &fileSystem, nullptr, nullptr, &state)) {
      break;
    }
    const QString name = QString::fromUtf16(fsBuffer);
    const bool isVolume =
        state == kUndelPartitionInside || state == kUndelPartitionTruncated;
    // The file system names are compared exactly, with case, against the four the scan handles.
    if (!isVolume ||
        (name != QLatin1String("NTFS") && name != QLatin1String("FAT") &&
         name != QLatin1String("FAT32") && name != QLatin1String("exFAT"))) {
      continue;
    }
    partition.volumePath = QString::fromUtf16(volumeBuffer);
    partitions.push_back(partition);
  }
  return partitions;
}

QString PartitionCaption(const QString& source, uint32_t number) {
  return QStringLiteral("%1, partition %2").arg(source).arg(number);
}

QString DriveCaption(const QString& item) {
  // The number is 1 to 999999999 with no leading zero, so toUInt cannot overflow:
  // "/dev/loop0/partition-1" gives "/dev/loop0, partition 1" when /dev/loop0 exists and is not a
  // folder.
  static const QRegularExpression partitionPath(
      QStringLiteral("^(.+)/partition-([1-9][0-9]{0,8})$"));
  const QRegularExpressionMatch match = partitionPath.match(item);
  if (!match.hasMatch()) return item;
  // Only below a device or an image is it a partition path.
  const QFileInfo source(match.captured(1));
  if (!source.exists() || source.isDir()) return item;
  return PartitionCaption(match.captured(1), match.captured(2).toUInt());
}

EngineError LastEngineError() {
  char16_t textBuffer[kUndelTextBuffer] = {};
  char16_t* text = textBuffer;
  EngineError error;
  GetLastEngineError(&error.code, &text);
  error.text = QString::fromUtf16(textBuffer);
  return error;
}

QString EngineErrorMessage(const EngineError& error) {
  // A refused open becomes LabAdmin, the "#13#10" marker, then the engine's text; any other code
  // gives the engine's text alone.
  if (error.code == EACCES || error.code == EPERM) {
    return Caption("LabAdmin") + QStringLiteral("#13#10") + error.text;
  }
  return error.text;
}
