// The hourglass (wait) cursor for as long as the object lives.
#ifndef UNDELEX_CONSOLE_SUPPORT_HOURGLASSCURSOR_H_
#define UNDELEX_CONSOLE_SUPPORT_HOURGLASSCURSOR_H_

#include <QApplication>
#include <QCursor>

class HourglassCursor {
 public:
  HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;
};

#endif  // UNDELEX_CONSOLE_SUPPORT_HOURGLASSCURSOR_H_
