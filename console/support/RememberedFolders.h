// The folders the console remembers between runs: where the last recovery
// wrote to and where the last disk image was opened from, so that the
// folder dialogs open there again.
#ifndef UNDELEX_CONSOLE_SUPPORT_REMEMBEREDFOLDERS_H_
#define UNDELEX_CONSOLE_SUPPORT_REMEMBEREDFOLDERS_H_

#include <QString>

// The last recovery's target folder; empty when there is none or it no
// longer exists.
QString LastTargetFolder();
void RememberTargetFolder(const QString& folder);

// The folder of the last disk image opened; empty as above.
QString LastImageFolder();
void RememberImageFolder(const QString& folder);

#endif  // UNDELEX_CONSOLE_SUPPORT_REMEMBEREDFOLDERS_H_
