#include "console/support/ConsoleState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Empty until a test or the program names a folder; then that folder wins
// over the program's own.
QString& ProgramFolderOverride() {
  static QString folder;
  return folder;
}

}  // namespace

ConsoleState& TheConsoleState() {
  static ConsoleState state;
  return state;
}

QString ProgramFolder() {
  const QString& folder = ProgramFolderOverride();
  if (!folder.isEmpty()) return folder;
  return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString& folder) {
  QString& stored = ProgramFolderOverride();
  stored = folder;
  // One spelling for everyone who joins file names to it.
  while (stored.size() > 1 && stored.endsWith(u'/')) stored.chop(1);
}

QString InstalledDataFolder() {
#ifdef UNDEL_BINDIR_TO_DATADIR
  const QString folder =
      QDir::cleanPath(ProgramFolder() + QLatin1Char('/') +
                      QStringLiteral(UNDEL_BINDIR_TO_DATADIR));
  if (QFileInfo(folder).isDir()) return folder;
#endif
  return QString();
}
