/*
 * Wraps engine exports that write text into caller buffers. Each call passes the address of a
 * pointer to a zeroed local array, then reads that array back into a QString.
 */
#include "console/DriverInfo.h"

#include <cerrno>

#include "console/UnitfrmInfo.h"
#include "interfaces/undelcore.h"

std::optional<DriverInfo> QueryDriverInfo(const QString& caption) {
  const std::u16string name = caption.toStdU16String();
  char16_t volumeBuffer[kUndelTextBuffer] = {};
  char16_t fsBuffer[kUndelFsNameBuffer] = {};
  char16_t* volume = volumeBuffer;
  char16_t* fileSystem = fsBuffer;
  DriverInfo info;
  // A false answer yields no info at all, whatever the engine wrote into the totals.
  if (!GetDriverInfo(name.c_str(), &volume, &fileSystem, &info.totalBytes,
                     &info.freeToCaller, &info.freeBytes)) {
    return std::nullopt;
  }
  info.volumeName = QString::fromUtf16(volumeBuffer);
  info.fileSystem = QString::fromUtf16(fsBuffer);
  return info;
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
  // Permission errors put the admin caption before the engine's text.
  if (error.code == EACCES || error.code == EPERM) {
    return Caption("LabAdmin") + QStringLiteral("#13#10") + error.text;
  }
  return error.text;
}
