// Aidmate: the console's host helper layer. Message boxes, the styling of
// the borderless windows, the remembered skin, the About page, the language
// of the registered windows and the maker's home page. Every call comes from
// the console's one user-interface thread.
#ifndef UNDELEX_INTERFACES_AIDMATE_H_
#define UNDELEX_INTERFACES_AIDMATE_H_

#include <QEvent>
#include <QList>
#include <QString>
#include <cstdint>

class QWidget;

// Posted to the window registered as "frmMain" after a language change
// replaced the captions (the private window message 0x1289).
inline constexpr QEvent::Type kChangeLanguageEvent =
    static_cast<QEvent::Type>(QEvent::User + 0x1289);

// Flags of g_AidmateDLL_MessageBox: the standard message-box values.
enum AidmateMessageFlags : int {
  kMbOk = 0,
  kMbYesNo = 4,
  kMbIconError = 16,
  kMbIconQuestion = 32,
  kMbIconWarning = 48,
  kMbIconInformation = 64,
};
// Answers of g_AidmateDLL_MessageBox.
enum AidmateAnswer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// Once, after the windows exist and before any other call. `skinState`
// becomes the skin code last given to g_AidmateDLL_SetSkin + 1 (1..5) when
// one was remembered; otherwise it is left as it is.
void g_AidmateDLL_InitDLL(const QString& productName, const QString& version,
                          QWidget* mainWindow, uint8_t* skinState);

// Draws the About page into `panel` (product, version, home page, and the
// language chooser) at (x, y), width × height.
void g_AidmateDLL_ShowAidmate(QWidget* panel, int x, int y, int width,
                              int height);

// Registers a window under `name` ("frmMain", "FrmInfo", ...): a language
// change renames the captions of its controls by object name.
void g_AidmateDLL_AddForm(const QString& name, QWidget* window);
// The window registered under `name`; null when there is none (or it is
// gone).
QWidget* AidmateForm(const QString& name);

// Makes `window` a borderless window of the console's look.
void g_AidmateDLL_FormStyle(QWidget* window);
// Lays the About page out again after the main window changed size.
void g_AidmateDLL_ChangeSize();

// Remembers skin code 0..4 for the next start.
void g_AidmateDLL_SetSkin(int skinCode);

// A modal message box over `owner`: `flags` picks the buttons (kMbOk or
// kMbYesNo) and the icon; answers kIdOk, kIdYes or kIdNo. "#13#10" in
// `text` becomes a line break.
int g_AidmateDLL_MessageBox(QWidget* owner, const QString& text,
                            const QString& title, int flags);

// Opens the maker's home page in the user's browser.
void g_AidmateDLL_VisitHomePage();

// The maker's home page, as the About page and lblWebsiteURL show it.
QString AidmateHomePage();

// Replaces the captions of the registered windows from a language file
// (see console/translations/en.lng for the form) and then posts the
// language-change event to the window registered as "frmMain". Answers
// false, changing nothing, when the file cannot be read.
bool g_AidmateDLL_LoadLanguage(const QString& languageFile);

// Loads the language last chosen on the About page, once the windows are
// registered at start-up. Answers false, changing nothing, when none was
// chosen or its file can no longer be read (the texts stay English).
bool g_AidmateDLL_LoadRememberedLanguage();

// The languages the About page offers: the built-in ones
// (":/translations/en.lng", ":/translations/de.lng") and every *.lng in
// ProgramFolder()/translations, in that order.
struct AidmateLanguage {
  QString name;  // "English", from the file's [Language] Name=
  QString file;
};
QList<AidmateLanguage> AidmateLanguages();

#endif  // UNDELEX_INTERFACES_AIDMATE_H_
