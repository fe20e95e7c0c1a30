// The language change: the captions of the registered windows' controls are
// replaced from a language file, then the main window is told.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QWidget>

#include "console/aidmate/aidmate_language_file.h"
#include "console/aidmate/aidmate_state.h"
#include "console/support/ConsoleState.h"
#include "interfaces/aidmate.h"

namespace {

// A key "btnMin.hint" sets the hint (tooltip) of btnMin; "Caption" sets the
// window's own title.
const QString kHintSuffix = QStringLiteral(".hint");
const QString kWindowCaptionKey = QStringLiteral("Caption");

const QString kLanguageSection = QStringLiteral("Language");
const QString kLanguageNameKey = QStringLiteral("Name");

void SetCaption(QObject* target, const QString& caption) {
  if (auto* label = qobject_cast<QLabel*>(target)) {
    label->setText(caption);
  } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
    button->setText(caption);
  } else if (auto* group = qobject_cast<QGroupBox*>(target)) {
    group->setTitle(caption);
  } else if (auto* action = qobject_cast<QAction*>(target)) {
    action->setText(caption);
  }
}

void SetHint(QObject* target, const QString& hint) {
  if (auto* widget = qobject_cast<QWidget*>(target)) {
    widget->setToolTip(hint);
  } else if (auto* action = qobject_cast<QAction*>(target)) {
    action->setToolTip(hint);
  }
}

bool IsRegisteredForm(const QObject* object) {
  for (const QPointer<QWidget>& form : aidmate::State().forms) {
    if (form.data() == object) return true;
  }
  return false;
}

// Whether `target` is a control of `form` itself. A registered window may
// sit inside another one (the dialogs are children of the main window), and
// its controls answer only to its own section: otherwise "[frmMain]
// Label2" would rename the filter dialog's Label2 too.
bool BelongsToForm(const QObject* target, const QWidget* form) {
  for (const QObject* owner = target->parent(); owner != nullptr;
       owner = owner->parent()) {
    if (owner == form) return true;
    if (IsRegisteredForm(owner)) return false;
  }
  return false;
}

void ApplyCaption(QWidget* form, const QString& key, const QString& caption) {
  if (key == kWindowCaptionKey) {
    form->setWindowTitle(caption);
    return;
  }
  const bool isHint = key.endsWith(kHintSuffix);
  const QString objectName =
      isHint ? key.left(key.size() - kHintSuffix.size()) : key;
  if (objectName.isEmpty()) return;
  // Every control of that name (pop-up menu items included); a name that
  // no control carries is ignored.
  const QList<QObject*> targets = form->findChildren<QObject*>(objectName);
  for (QObject* target : targets) {
    if (!BelongsToForm(target, form)) continue;
    if (isHint) {
      SetHint(target, caption);
    } else {
      SetCaption(target, caption);
    }
  }
}

QString LanguageName(const QString& path) {
  const auto file = aidmate::ReadLanguageFile(path);
  if (file) {
    const QString name = file->Value(kLanguageSection, kLanguageNameKey);
    if (!name.trimmed().isEmpty()) return name.trimmed();
  }
  return QFileInfo(path).completeBaseName();
}

// The About page's chooser names the language now shown, however it was
// loaded; choosing it there is what loads it, so the chooser is quiet here.
void ShowInChooser(const QString& languageFile) {
  QComboBox* chooser = aidmate::State().languageChooser.data();
  if (chooser == nullptr) return;
  const int index = chooser->findData(languageFile);
  if (index < 0 || index == chooser->currentIndex()) return;
  const QSignalBlocker quiet(chooser);
  chooser->setCurrentIndex(index);
}

// The folders that may hold more language files.
QStringList LanguageFolders() {
  QStringList folders = {ProgramFolder() + QStringLiteral("/translations")};
  const QString installed = InstalledDataFolder();
  if (!installed.isEmpty()) {
    folders.append(installed + QStringLiteral("/translations"));
  }
  return folders;
}

}  // namespace

bool g_AidmateDLL_LoadLanguage(const QString& languageFile) {
  const auto file = aidmate::ReadLanguageFile(languageFile);
  if (!file) return false;
  for (const aidmate::LanguageSection& section : file->sections) {
    QWidget* form = AidmateForm(section.name);
    if (form == nullptr) continue;
    for (const auto& [key, caption] : section.captions) {
      ApplyCaption(form, key, caption);
    }
  }
  ShowInChooser(languageFile);
  if (QWidget* main = AidmateForm(QStringLiteral("frmMain"))) {
    QCoreApplication::postEvent(main, new QEvent(kChangeLanguageEvent));
  }
  return true;
}

QList<AidmateLanguage> AidmateLanguages() {
  QList<AidmateLanguage> languages;
  const QStringList builtIn = {QStringLiteral(":/translations/en.lng"),
                               QStringLiteral(":/translations/de.lng")};
  for (const QString& path : builtIn) {
    languages.append({LanguageName(path), path});
  }
  // Beside the program (a build tree, an unpacked folder), then the data
  // folder of an installed program. The installed copies of the built-in
  // languages, and a file found in both folders, are offered once.
  QStringList offered = {QStringLiteral("en.lng"), QStringLiteral("de.lng")};
  for (const QString& folder : LanguageFolders()) {
    const QDir extra(folder);
    const QStringList found = extra.entryList(
        {QStringLiteral("*.lng")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : found) {
      if (offered.contains(name)) continue;
      offered.append(name);
      const QString path = extra.filePath(name);
      languages.append({LanguageName(path), path});
    }
  }
  return languages;
}
