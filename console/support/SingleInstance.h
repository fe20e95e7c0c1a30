// The single-instance rule: the first console listens on a local socket
// named after the product's GUID and the user; a second start asks it to
// bring its window to the front and ends.
#ifndef UNDELEX_CONSOLE_SUPPORT_SINGLEINSTANCE_H_
#define UNDELEX_CONSOLE_SUPPORT_SINGLEINSTANCE_H_

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

// The name of the socket for this user: two users each run their own
// console.
QString RunOnceName();

class RunOnceMapping : public QObject {
  Q_OBJECT
 public:
  explicit RunOnceMapping(const QString& name = RunOnceName());
  ~RunOnceMapping() override;

  // True when this is the first instance (it now listens for later starts).
  // False when another instance answered; it has been asked to restore and
  // raise its window, and this one should end. A socket left behind by a
  // crashed instance is removed and taken over.
  bool CheckRunOnce();

  // The window a later start brings to the front.
  void SetMainWindow(QWidget* window);

 private:
  void OnLaterStart();
  void RaiseMainWindow();

  QString name_;
  QLocalServer* server_ = nullptr;
  QPointer<QWidget> mainWindow_;
};

#endif  // UNDELEX_CONSOLE_SUPPORT_SINGLEINSTANCE_H_
