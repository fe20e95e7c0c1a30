#include "console/support/AdminRestart.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include "interfaces/undelcore.h"

namespace {

// pkexec's exit statuses when no program ran: the user dismissed the
// dialog, or the authentication failed.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

}  // namespace

bool DrivesNeedAdministratorRights() { return CheckAdmin() == 0; }

std::optional<AdministratorCommand> AdministratorRestartCommand() {
  const QString pkexec =
      QStandardPaths::findExecutable(QStringLiteral("pkexec"));
  if (pkexec.isEmpty()) return std::nullopt;
  // pkexec matches the path against the action's exec.path annotation; the
  // action keeps DISPLAY and XAUTHORITY (allow_gui), and the console needs
  // nothing else from this environment.
  return AdministratorCommand{pkexec,
                              {QCoreApplication::applicationFilePath()}};
}

bool RestartAsAdministrator(QWidget* window) {
  const std::optional<AdministratorCommand> command =
      AdministratorRestartCommand();
  if (!command) return false;
  auto* process = new QProcess(QCoreApplication::instance());
  // The new console's messages reach the same terminal as this one's.
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  QObject::connect(
      process, &QProcess::finished, process,
      [process, window](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        const bool refused =
            status == QProcess::NormalExit &&
            (exitCode == kPkexecDismissed || exitCode == kPkexecNotAuthorized);
        if (refused && window != nullptr) {
          window->show();
          return;
        }
        QCoreApplication::quit();
      });
  process->start(command->program, command->arguments);
  if (!process->waitForStarted()) {
    delete process;
    return false;
  }
  // The administrator's console has a single-instance socket of its own
  // (it is named after the user), so both may run while this one waits.
  if (window != nullptr) window->hide();
  return true;
}
