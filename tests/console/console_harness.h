// What the console's GUI tests share: a private settings folder, fixture
// images, answering the console's modal message boxes, and a scan through
// the engine's exports for tests that start on the result page.
#ifndef UNDELEX_TESTS_CONSOLE_CONSOLE_HARNESS_H_
#define UNDELEX_TESTS_CONSOLE_CONSOLE_HARNESS_H_

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <initializer_list>

#include "console/windows/ConsoleProgram.h"

class QWidget;

namespace undel::testing {

// Points the program folder (user.dat) and the user's configuration folder
// (the remembered skin) at a fresh temporary folder. Call before the
// QApplication exists (QTEST_MAIN calls initTestCase later, so use
// CONSOLE_TEST_MAIN below).
void UseFreshConsoleSettings();

// The unpacked fixture image `name` ("ntfs", "fat16", ...).
QString FixturePath(const char* name);

// Answers message boxes as they open: each box that appears while the
// object lives is answered with the next answer of the queue (kIdYes, kIdNo,
// kIdOk); its text is recorded. A box that finds the queue empty is left
// open (the test then fails on its own timeout).
class MessageBoxAnswerer {
 public:
  explicit MessageBoxAnswerer(std::initializer_list<int> answers);
  ~MessageBoxAnswerer();
  void Add(int answer);
  // Texts of the boxes answered so far, in order.
  QStringList Texts() const;
  int Pending() const;

 private:
  struct State;
  State* state_;
};

// Runs `action` once the next modal dialog other than a message box (the
// scan, recovery, filter or tip dialog) is showing; the dialog is handed to
// it. Polls every 10 ms for up to `timeoutMs`.
void WhenModalDialogShows(std::function<void(QWidget*)> action,
                          int timeoutMs = 20000);

// Scans `image` through the engine's exports (quick scan, waits for the end)
// so a test can start on the result page. Returns true when the scan
// succeeded.
bool ScanThroughEngine(const QString& image, bool ntfs, bool deep = false);

// Processes events until `done` answers true or `timeoutMs` pass.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// Builds the whole console (CreateConsole), shows the main window and does
// the start-up timers' work at once (updater check, drive list), so that
// their later firing cannot cut into a test. Pair with DestroyConsole().
ConsoleWindows ShowFreshConsole();

}  // namespace undel::testing

// A QTest main that calls UseFreshConsoleSettings before the application.
// Closing the main window in one test must not end the event loops of the
// tests after it, so the last window's close does not quit.
#define CONSOLE_TEST_MAIN(TestObject)          \
  int main(int argc, char** argv) {            \
    undel::testing::UseFreshConsoleSettings(); \
    QApplication app(argc, argv);              \
    app.setAttribute(Qt::AA_Use96Dpi, true);   \
    app.setQuitOnLastWindowClosed(false);      \
    TestObject test;                           \
    return QTest::qExec(&test, argc, argv);    \
  }

#endif  // UNDELEX_TESTS_CONSOLE_CONSOLE_HARNESS_H_
