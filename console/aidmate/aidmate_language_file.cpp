/*
 * Reads language files into sections of key and caption pairs and looks captions up in them.
 * ReadLanguageFile reads the bytes, ParseLanguageFile decodes them as UTF-8 and walks them line by
 * line, and Value searches the result. Sections and keys keep the order of the file, and
 * duplicates are kept.
 */
#include "console/aidmate/aidmate_language_file.h"

#include <QFile>
#include <QStringDecoder>

namespace aidmate {

// The first matching key wins, even across two sections with the same name, because the sections
// are searched in file order.
QString LanguageFile::Value(const QString& section, const QString& key) const {
  for (const LanguageSection& candidate : sections) {
    if (candidate.name != section) continue;
    for (const auto& [name, caption] : candidate.captions) {
      if (name == key) return caption;
    }
  }
  return QString();
}

std::optional<LanguageFile> ParseLanguageFile(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The decoder drops a leading byte-order mark.
  const QString text = decoder.decode(bytes);
  // Invalid UTF-8 rejects the whole file rather than only the bad lines.
  if (decoder.hasError()) return std::nullopt;

  LanguageFile file;
  const QStringList lines = text.split(u'\n');
  for (QString line : lines) {
    // Removes the CR of CRLF line ends, so the captions carry no stray '\r'.
    if (line.endsWith(u'\r')) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#') ||
        trimmed.startsWith(u';')) {
      continue;
    }
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
      file.sections.append(
          LanguageSection{trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
      continue;
    }
    // Found in the untrimmed line: "=x" gives 0 and is skipped, while "  =x" passes here and is
    // then dropped because its key is empty.
    const qsizetype equals = line.indexOf(u'=');
    if (equals <= 0 || file.sections.isEmpty()) continue;
    const QString key = line.left(equals).trimmed();
    if (key.isEmpty()) continue;
    // The caption is not trimmed: "Label1= Tip:" stores " Tip:".
    file.sections.last().captions.append({key, line.mid(equals + 1)});
  }
  return file;
}

std::optional<LanguageFile> ReadLanguageFile(const QString& path) {
  QFile source(path);
  if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
  return ParseLanguageFile(source.readAll());
}

}  // namespace aidmate
