/*
 * Finds, per source, the map to use and hands it to the engine, reading back the engine's reason
 * when the engine refuses it.
 */
#include "console/support/RescueMaps.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "interfaces/undelcore.h"

QString RescueMaps::FindBeside(const QString& image) {
  const QFileInfo info(image);
  const QString withoutSuffix = info.dir().filePath(info.completeBaseName());
  // The full name is tried first: beside "disk.img" the order is disk.img.map, .mapfile, .log,
  // then disk.map, disk.mapfile, disk.log; a candidate equal to the image itself is skipped.
  for (const QString& base : {info.absoluteFilePath(), withoutSuffix}) {
    for (const char* suffix : {".map", ".mapfile", ".log"}) {
      const QString candidate = base + QLatin1String(suffix);
      if (candidate != info.absoluteFilePath() &&
          QFileInfo(candidate).isFile()) {
        return candidate;
      }
    }
  }
  return {};
}

QString RescueMaps::SourceOf(const QString& volumePath) {
  static const QRegularExpression kInnerVolume(
      QStringLiteral("/(partition|offset)-[0-9]+$"));
  QString source = volumePath;
  const QRegularExpressionMatch match = kInnerVolume.match(source);
  // The suffix is cut only when what remains exists, so a path whose prefix is not on disk stays
  // whole.
  if (match.hasMatch() &&
      QFileInfo(source.left(match.capturedStart())).exists()) {
    source.truncate(match.capturedStart());
  }
  return source;
}

std::optional<QString> RescueMaps::Apply(const QString& volumePath,
                                         const QString& map) {
  const std::u16string volume = volumePath.toStdU16String();
  const std::u16string mapFile = map.toStdU16String();
  // A nonzero return is taken as refusal, and the reason is read from the engine's last error.
  if (SetSourceMap(volume.c_str(), mapFile.c_str()) != 0) return std::nullopt;
  char16_t buffer[kUndelTextBuffer] = {};
  char16_t* text = buffer;
  int32_t code = 0;
  GetLastEngineError(&code, &text);
  return QFileInfo(map).fileName() + QStringLiteral(": ") +
         QString::fromUtf16(buffer);
}
