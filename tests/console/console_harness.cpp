/*
 * Gives the console's GUI tests a private settings folder, fixture paths, a poller that answers
 * modal message boxes, a one-shot hook for the next other modal dialog, a blocking scan through
 * the engine, and a console shown with its start-up timer work already done. MessageBoxAnswerer
 * keeps its queue, recorded texts and timer in a heap State that the timer's lambda captures by
 * raw pointer, so the lambda can run until the destructor deletes State and with it the timer.
 * Both pollers only act while the test processes events, such as inside a box's own exec or
 * WaitUntil. UseFreshConsoleSettings must run before the QApplication is built.
 */
#include "tests/console/console_harness.h"

#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <deque>

#include "console/support/ConsoleState.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "interfaces/undelcore.h"
#include "tests/fixtures.h"

namespace undel::testing {

// The static folder is made on the first call only; later calls reuse it and point the same two
// variables at it again.
void UseFreshConsoleSettings() {
  // Lives for the whole process: the console reads user.dat and the skin
  // memory from here until the last window is gone.
  static QTemporaryDir* const folder = new QTemporaryDir();
  const QString root = folder->path();
  QDir(root).mkpath("config");
  QDir(root).mkpath("program");
  // setenv's last argument 1 replaces any XDG_CONFIG_HOME already set; the QByteArray holds the
  // local 8-bit bytes for the call.
  const QByteArray config = QDir(root).filePath("config").toLocal8Bit();
  ::setenv("XDG_CONFIG_HOME", config.constData(), 1);
  SetProgramFolder(QDir(root).filePath("program"));
}

QString FixturePath(const char* name) {
  return QString::fromStdString(FixtureImage(name).string());
}

namespace {

// The roles that stand for an answer, best first: a box may use the
// standard buttons or buttons of its own with a role.
QList<QMessageBox::ButtonRole> RolesOfAnswer(int answer) {
  // Cancel tries RejectRole before NoRole and No tries NoRole first, so on a box with both a No
  // and a reject button each answer reaches its own button; any other answer, such as kIdOk, falls
  // to the accepting roles.
  switch (answer) {
    case kIdYes:
      return {QMessageBox::YesRole, QMessageBox::AcceptRole};
    case kIdNo:
      return {QMessageBox::NoRole, QMessageBox::RejectRole};
    case kIdCancel:
      return {QMessageBox::RejectRole, QMessageBox::NoRole};
    default:
      return {QMessageBox::AcceptRole, QMessageBox::YesRole};
  }
}

QMessageBox::StandardButton StandardButtonOfAnswer(int answer) {
  switch (answer) {
    case kIdYes:
      return QMessageBox::Yes;
    case kIdNo:
      return QMessageBox::No;
    case kIdCancel:
      return QMessageBox::Cancel;
    default:
      return QMessageBox::Ok;
  }
}

// A standard button for the answer wins; otherwise roles are tried in order, and within one role
// the first match in box->buttons() order. For kIdNo on a box with only role buttons, the first
// NoRole button is taken, else the first RejectRole one, else null.
QAbstractButton* ButtonForAnswer(QMessageBox* box, int answer) {
  if (QAbstractButton* standard = box->button(StandardButtonOfAnswer(answer))) {
    return standard;
  }
  const QList<QAbstractButton*> buttons = box->buttons();
  for (const QMessageBox::ButtonRole role : RolesOfAnswer(answer)) {
    for (QAbstractButton* button : buttons) {
      if (box->buttonRole(button) == role) return button;
    }
  }
  return nullptr;
}

}  // namespace

// lastAnswered is a QPointer, so it reads null once that box is destroyed and the next box is not
// mistaken for it.
struct MessageBoxAnswerer::State {
  std::deque<int> answers;
  QStringList texts;
  QTimer timer;
  QPointer<QMessageBox> lastAnswered;
};

MessageBoxAnswerer::MessageBoxAnswerer(std::initializer_list<int> answers)
    : state_(new State) {
  state_->answers.assign(answers.begin(), answers.end());
  State* state = state_;
  // The 10 ms timer also fires inside a box's own exec loop, which is where a blocking box gets
  // answered.
  state->timer.setInterval(10);
  QObject::connect(&state->timer, &QTimer::timeout, [state] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    // A box already clicked may still be on its way out.
    if (box == state->lastAnswered) return;
    if (state->answers.empty()) return;
    QAbstractButton* button = ButtonForAnswer(box, state->answers.front());
    // With no matching button the box is left open and the answer stays at the front of the queue.
    if (button == nullptr) return;
    // Popping and recording come before click(), since the click may finish the box and return
    // from its exec.
    state->answers.pop_front();
    state->texts << box->text();
    state->lastAnswered = box;
    button->click();
  });
  state->timer.start();
}

// Destroying State destroys its QTimer, which stops the polling; boxes still open stay open.
MessageBoxAnswerer::~MessageBoxAnswerer() { delete state_; }

// Appended answers are used after those already queued.
void MessageBoxAnswerer::Add(int answer) { state_->answers.push_back(answer); }

QStringList MessageBoxAnswerer::Texts() const { return state_->texts; }

int MessageBoxAnswerer::Pending() const {
  return static_cast<int>(state_->answers.size());
}

// The timer, parented to qApp, and the heap clock outlive this call; both are freed on the single
// tick that either finds a dialog or passes the timeout. Message boxes are skipped, so a
// MessageBoxAnswerer can run alongside.
void WhenModalDialogShows(std::function<void(QWidget*)> action, int timeoutMs) {
  auto* timer = new QTimer(qApp);
  auto* clock = new QElapsedTimer();
  clock->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, clock, action, timeoutMs] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool isDialog = modal != nullptr && modal->isVisible() &&
                          qobject_cast<QMessageBox*>(modal) == nullptr;
    // Example: with timeoutMs 20000 and a dialog showing at 300 ms, ticks return early until about
    // 300 ms, then the next one runs action; with no dialog, the first tick past 20000 ms warns.
    if (!isDialog && clock->elapsed() < timeoutMs) return;
    // The timer stops before action runs, so events processed inside action cannot call it a
    // second time; deleteLater is used because this runs in the timer's own slot.
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (isDialog) {
      action(modal);
    } else {
      qWarning("WhenModalDialogShows: no dialog within %d ms", timeoutMs);
    }
  });
  timer->start();
}

// Blocks the calling thread without processing Qt events; the same path goes as both path
// arguments, and deep becomes 1 or 0.
bool ScanThroughEngine(const QString& image, bool ntfs, bool deep) {
  const std::u16string path = image.toStdU16String();
  SetNtfs(ntfs ? 1 : 0);
  const uint8_t started =
      ntfs ? ProcNtfs(path.c_str(), path.c_str(), deep ? 1 : 0, 0)
           : ProcFat(path.c_str(), path.c_str(), deep ? 1 : 0);
  // A zero start result means no scan runs, so there is no progress to wait for.
  if (!started) return false;
  char16_t nameBuffer[kUndelTextBuffer] = {};
  // name and errorText start out pointing at zeroed local buffers of kUndelTextBuffer units, and
  // their addresses are handed to the engine; neither text is read afterwards.
  char16_t* name = nameBuffer;
  while (true) {
    uint64_t position = 0, end = 0, files = 0, folders = 0;
    int32_t phase = 0;
    uint8_t finished = 0;
    GetProgress(&position, &end, &files, &folders, &name, &phase, &finished);
    // The loop has no time limit: it ends only when the engine reports finished, sleeping 5 ms
    // between polls.
    if (finished) break;
    QThread::msleep(5);
  }
  int32_t code = 0;
  char16_t errorBuffer[kUndelTextBuffer] = {};
  char16_t* errorText = errorBuffer;
  GetLastEngineError(&code, &errorText);
  // Success means the engine's last error code is 0.
  return code == 0;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  // qWaitFor processes events between checks, so the pollers above get to run while a test waits.
  return QTest::qWaitFor(done, timeoutMs);
}

ConsoleWindows ShowFreshConsole() {
  const ConsoleWindows windows = CreateConsole();
  windows.frmMain->show();
  // A window that is never exposed only raises a warning; the timer handlers still run and the
  // test carries on.
  if (!QTest::qWaitForWindowExposed(windows.frmMain)) {
    qWarning("ShowFreshConsole: the main window was not exposed");
  }
  windows.frmMain->Timer1Timer();
  windows.frmMain->timerFreeMemTimer();
  return windows;
}

}  // namespace undel::testing
