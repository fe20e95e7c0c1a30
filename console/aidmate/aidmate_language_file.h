// The language file: UTF-8 text of "[FormName]" section lines followed by
// "objectName=caption" lines; a line starting with '#' or ';' is a comment.
// Captions are kept exactly as written (including "#13#10" markers).
#ifndef UNDELEX_CONSOLE_AIDMATE_AIDMATE_LANGUAGE_FILE_H_
#define UNDELEX_CONSOLE_AIDMATE_AIDMATE_LANGUAGE_FILE_H_

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace aidmate {

struct LanguageSection {
  QString name;                                 // "frmMain"
  QList<std::pair<QString, QString>> captions;  // objectName → caption
};

struct LanguageFile {
  QList<LanguageSection> sections;

  // The caption of `key` in section `section`; null when absent.
  QString Value(const QString& section, const QString& key) const;
};

// The sections of a language file's bytes; nothing when they are not valid
// UTF-8. Lines before the first section and lines without '=' are skipped.
std::optional<LanguageFile> ParseLanguageFile(const QByteArray& bytes);

// The file at `path` (a Qt resource path works too), parsed; nothing when
// it cannot be read.
std::optional<LanguageFile> ReadLanguageFile(const QString& path);

}  // namespace aidmate

#endif  // UNDELEX_CONSOLE_AIDMATE_AIDMATE_LANGUAGE_FILE_H_
