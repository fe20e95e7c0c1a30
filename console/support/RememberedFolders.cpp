#include "console/support/RememberedFolders.h"

#include <QFileInfo>
#include <QSettings>
#include <memory>

#include "console/aidmate/aidmate_state.h"

namespace {

constexpr char kTargetKey[] = "Folders/LastTarget";
constexpr char kImageKey[] = "Folders/LastImage";

QString ExistingFolder(const char* key) {
  const std::unique_ptr<QSettings> settings = aidmate::OpenSettings();
  const QString folder = settings->value(QString::fromLatin1(key)).toString();
  // A folder on a drive that is gone (a USB disk unplugged) is forgotten
  // quietly: the dialog then starts where it would without a memory.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return QString();
  return folder;
}

void Remember(const char* key, const QString& folder) {
  if (folder.isEmpty()) return;
  const std::unique_ptr<QSettings> settings = aidmate::OpenSettings();
  settings->setValue(QString::fromLatin1(key), folder);
}

}  // namespace

QString LastTargetFolder() { return ExistingFolder(kTargetKey); }

void RememberTargetFolder(const QString& folder) {
  Remember(kTargetKey, folder);
}

QString LastImageFolder() { return ExistingFolder(kImageKey); }

void RememberImageFolder(const QString& folder) { Remember(kImageKey, folder); }
