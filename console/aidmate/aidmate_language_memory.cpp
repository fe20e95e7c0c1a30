// The language chosen on the About page, remembered from one run to the
// next like the skin.
#include "console/aidmate/aidmate_state.h"
#include "interfaces/aidmate.h"

namespace aidmate {

void RememberLanguage(const QString& languageFile) {
  const std::unique_ptr<QSettings> settings = OpenSettings();
  settings->setValue(kLanguageKey, languageFile);
  settings->sync();
}

}  // namespace aidmate

bool g_AidmateDLL_LoadRememberedLanguage() {
  const QString languageFile =
      aidmate::OpenSettings()->value(aidmate::kLanguageKey).toString();
  if (languageFile.isEmpty()) return false;
  return g_AidmateDLL_LoadLanguage(languageFile);
}
