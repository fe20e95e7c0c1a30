// Small helpers shared by the console's windows: how sizes, times and
// qualities are written, where dialogs go, and how long texts are cut.
#ifndef UNDELEX_CONSOLE_SUPPORT_CONSOLEHELPERS_H_
#define UNDELEX_CONSOLE_SUPPORT_CONSOLEHELPERS_H_

#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>

class QFontMetrics;
class QRect;
class QWidget;

// "512 bytes", "0.98 KB", "1,234.56 MB": see the display helpers; the
// thousands separator and the decimal mark are the user's (QLocale()).
QString FormatSize(uint64_t bytes, bool kilobyteMinimum);

// A FILETIME (UTC, 100 ns since 1601) as local time "2024-03-01 14:05:09"
// (year unpadded). 0, the "no time" of NTFS, and a time the C library
// cannot convert give "1601-01-01 00:00:00", like an invalid FAT date.
QString FormatFileTime(uint64_t fileTime);
// A FAT date and time word as "2024-03-01 14:05:08", no zone conversion;
// an invalid date gives "1601-01-01 00:00:00".
QString FormatDosDateTime(uint16_t date, uint16_t time);

// How recoverable a file is, 0..4 (folders 0).
int quality(bool isDirectory, uint64_t freeClusters, uint64_t totalClusters);

// Picture number of a list or tree item: folder deleted 4, folder 5, file
// deleted 0, file 1.
int IconIndex(bool isDirectory, bool isDeleted);

// Where a dialog of `dialogSize` goes over a main window with `mainFrame`
// on a screen of `screenSize`: centred horizontally, top at
// main top + (main height − dialog height − 50) / 2 (division toward zero),
// then kept within the screen: left at most screen width − 50 and top at
// most screen height − 50, and left at least 50 − dialog width and top at
// least 50 − dialog height, so 50 pixels of the dialog always stay on
// screen. Coordinates are the screen's own (its top-left corner is 0, 0).
QPoint PlaceOverMainPosition(const QRect& mainFrame, const QSize& dialogSize,
                             const QSize& screenSize);
// Moves `dialog` there, over the window registered as "frmMain" (else the
// dialog's parent window), on that window's screen.
void PlaceOverMain(QWidget* dialog);

// Asks `question` in a Yes/No message box under the message title, owned
// by `owner`; true when the answer is Yes.
bool AskYesNo(QWidget* owner, const QString& question);

// `text` whole when it fits in `width` pixels, else its longest proper
// prefix that fits with "..." after it; the one-character form when even
// that is too wide.
QString FitText(const QFontMetrics& metrics, const QString& text, int width);

#endif  // UNDELEX_CONSOLE_SUPPORT_CONSOLEHELPERS_H_
