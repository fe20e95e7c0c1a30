// user.dat: whether the tip about items that cannot be ticked is still
// shown (section "Info", key "FirstRun", "true" or "false").
#ifndef UNDELEX_CONSOLE_SUPPORT_FIRSTRUN_H_
#define UNDELEX_CONSOLE_SUPPORT_FIRSTRUN_H_

#include <QString>

// The settings file: user.dat in the program folder when that folder is
// writable, else in the user's configuration folder.
QString UserDataFile();

// True unless the file says "false" (case and blanks ignored); a missing or
// unknown value is written back as "true".
bool ReadFirstRun();
void WriteFirstRun(bool value);

#endif  // UNDELEX_CONSOLE_SUPPORT_FIRSTRUN_H_
