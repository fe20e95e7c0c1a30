// What the helper layer keeps between calls: the product it was started
// for and the windows registered by name. User-interface thread only.
#ifndef UNDELEX_CONSOLE_AIDMATE_AIDMATE_STATE_H_
#define UNDELEX_CONSOLE_AIDMATE_AIDMATE_STATE_H_

#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QWidget>
#include <memory>

namespace aidmate {

struct AidmateState {
  QString productName;
  QString version;
  QPointer<QWidget> mainWindow;
  // Registration order matters to nobody; names are unique.
  QHash<QString, QPointer<QWidget>> forms;
  // The About page's language chooser, kept showing the language loaded
  // last.
  QPointer<QComboBox> languageChooser;
};

AidmateState& State();

// Where the skin choice is remembered: organisation "Corvane", application
// "Undelex", key "Skin" (the skin code 0..4).
inline constexpr char kSettingsOrganisation[] = "Corvane";
inline constexpr char kSettingsApplication[] = "Undelex";
inline constexpr char kSkinKey[] = "Skin";
// The language file chosen on the About page.
inline constexpr char kLanguageKey[] = "Language";

// The settings where the choices above are kept (QSettings can be neither
// copied nor moved, hence the pointer).
std::unique_ptr<QSettings> OpenSettings();

// Keeps `languageFile` as the language of the next start.
void RememberLanguage(const QString& languageFile);

}  // namespace aidmate

#endif  // UNDELEX_CONSOLE_AIDMATE_AIDMATE_STATE_H_
