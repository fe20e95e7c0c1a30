// user.dat is a small ini file: "[Info]" and "FirstRun=true". It is read
// and written here line by line, like the system's own ini-file calls:
// section and key names match without regard to case, other lines are kept
// as they are, and only the one line changes.
#include "console/support/FirstRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <optional>

#include "console/support/ConsoleState.h"

namespace {

const QString kFileName = QStringLiteral("user.dat");
const QString kSection = QStringLiteral("Info");
const QString kKey = QStringLiteral("FirstRun");

bool IsSectionLine(const QString& line) {
  const QString trimmed = line.trimmed();
  return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

bool IsSection(const QString& line, const QString& name) {
  const QString trimmed = line.trimmed();
  return IsSectionLine(line) &&
         trimmed.mid(1, trimmed.size() - 2)
                 .trimmed()
                 .compare(name, Qt::CaseInsensitive) == 0;
}

// The value of `key` when `line` is "key=value" (blanks around both
// dropped).
std::optional<QString> ValueOf(const QString& line, const QString& key) {
  const qsizetype equals = line.indexOf(u'=');
  if (equals < 0) return std::nullopt;
  if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) != 0) {
    return std::nullopt;
  }
  return line.mid(equals + 1).trimmed();
}

QStringList ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  // The last line break leaves an empty piece behind it.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QString ReadValue(const QString& path) {
  bool inSection = false;
  for (const QString& line : ReadLines(path)) {
    if (IsSectionLine(line)) {
      inSection = IsSection(line, kSection);
      continue;
    }
    if (!inSection) continue;
    if (const auto value = ValueOf(line, kKey)) return *value;
  }
  return QString();
}

// Writes key=value into the section, keeping every other line. A file that
// cannot be written is left as it is: the tip then simply shows again.
void WriteValue(const QString& path, const QString& value) {
  QStringList lines = ReadLines(path);
  const QString entry = kKey + u'=' + value;
  qsizetype sectionLine = -1;
  qsizetype keyLine = -1;
  qsizetype sectionEnd = lines.size();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (IsSectionLine(lines[i])) {
      if (sectionLine >= 0) {
        sectionEnd = i;
        break;
      }
      if (IsSection(lines[i], kSection)) sectionLine = i;
      continue;
    }
    if (sectionLine >= 0 && keyLine < 0 && ValueOf(lines[i], kKey)) {
      keyLine = i;
    }
  }
  if (keyLine >= 0) {
    lines[keyLine] = entry;
  } else if (sectionLine >= 0) {
    // After the section's last non-empty line.
    qsizetype at = sectionEnd;
    while (at > sectionLine + 1 && lines[at - 1].trimmed().isEmpty()) --at;
    lines.insert(at, entry);
  } else {
    lines.append(u'[' + kSection + u']');
    lines.append(entry);
  }
  QSaveFile file(path);
  // A folder where no new file may be made but user.dat may be changed.
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
  file.write((lines.join(u'\n') + u'\n').toUtf8());
  file.commit();
}

}  // namespace

QString UserDataFile() {
  const QString programFolder = ProgramFolder();
  const QFileInfo folder(programFolder);
  // An installed program's folder is the system's bin/ and belongs to the
  // package manager, even when the console runs as administrator and may
  // write there.
  if (InstalledDataFolder().isEmpty() && folder.isDir() &&
      folder.isWritable()) {
    return QDir(programFolder).filePath(kFileName);
  }
  const QString configFolder =
      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  QDir().mkpath(configFolder);
  return QDir(configFolder).filePath(kFileName);
}

bool ReadFirstRun() {
  const QString path = UserDataFile();
  const QString value = ReadValue(path).toLower();
  if (value == u"false") return false;
  if (value != u"true") WriteValue(path, QStringLiteral("true"));
  return true;
}

void WriteFirstRun(bool value) {
  WriteValue(UserDataFile(),
             value ? QStringLiteral("true") : QStringLiteral("false"));
}
