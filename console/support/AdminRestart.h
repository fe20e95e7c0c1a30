// Reading the drives needs administrator rights: whether the console has
// them, and starting it again as administrator through pkexec (the polkit
// action org.undelex.undelex names the installed program).
#ifndef UNDELEX_CONSOLE_SUPPORT_ADMINRESTART_H_
#define UNDELEX_CONSOLE_SUPPORT_ADMINRESTART_H_

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// True when the engine can open no block device for reading: the drives
// cannot be scanned, image files the user can read still can.
bool DrivesNeedAdministratorRights();

// The program and arguments that start this console again as
// administrator: pkexec and the console's own path. nullopt when pkexec is
// not installed.
struct AdministratorCommand {
  QString program;
  QStringList arguments;
};
std::optional<AdministratorCommand> AdministratorRestartCommand();

// Starts the console again as administrator and hides `window` meanwhile.
// When the authentication is refused or dismissed (pkexec's 126 and 127)
// the window comes back; otherwise this console ends with the new one.
// False when the command cannot be started.
bool RestartAsAdministrator(QWidget* window);

#endif  // UNDELEX_CONSOLE_SUPPORT_ADMINRESTART_H_
