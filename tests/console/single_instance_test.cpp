// The single-instance rule: a second start finds the first, brings its
// window to the front and ends; a socket left by a crashed instance does
// not keep the next start from becoming the first.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QTest>
#include <QUuid>
#include <cstring>

#include "console/support/SingleInstance.h"
#include "console/windows/MainWindow.h"
#include "tests/console/console_harness.h"

using undel::testing::ShowFreshConsole;
using undel::testing::WaitUntil;

namespace {

// A name of this test's own, so that a console running on the machine or a
// parallel test does not answer.
QString TestName() {
  return QStringLiteral("undelex-runonce-test-") +
         QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Leaves a socket file at the server path of `name` with nobody listening,
// as an instance that crashed does.
bool MakeStaleSocket(const QString& name) {
  QLocalServer probe;
  if (!probe.listen(name)) return false;
  const QByteArray path = probe.fullServerName().toLocal8Bit();
  probe.close();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.constData(),
               sizeof(address.sun_path) - 1);
  const bool bound =
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);  // the file stays behind
  return bound && ::access(path.constData(), F_OK) == 0;
}

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void nameHoldsTheGuidAndTheUser() {
    QVERIFY(RunOnceName().startsWith(
        QStringLiteral("{5D2E8A17-3C94-4B60-A1F3-9E07C6B2D458}")));
    QVERIFY(RunOnceName().endsWith(QString::number(::getuid())));
  }

  void secondStartRaisesTheFirstWindowAndEnds() {
    const QString name = TestName();
    const ConsoleWindows windows = ShowFreshConsole();
    RunOnceMapping first(name);
    QVERIFY(first.CheckRunOnce());
    first.SetMainWindow(windows.frmMain);
    windows.frmMain->showMinimized();
    QVERIFY(WaitUntil([&] { return windows.frmMain->isMinimized(); }));

    RunOnceMapping second(name);
    QVERIFY(!second.CheckRunOnce());
    QVERIFY(WaitUntil([&] {
      return !windows.frmMain->isMinimized() && windows.frmMain->isVisible();
    }));
    DestroyConsole();
  }

  void aStaleSocketIsTakenOver() {
    const QString name = TestName();
    QVERIFY(MakeStaleSocket(name));
    RunOnceMapping first(name);
    QVERIFY(first.CheckRunOnce());
    // It now answers later starts.
    RunOnceMapping second(name);
    QVERIFY(!second.CheckRunOnce());
  }
};

CONSOLE_TEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
