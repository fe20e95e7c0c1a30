#include "console/support/SingleInstance.h"

#include <unistd.h>

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace {

constexpr char kRunOnceGuid[] = "{5D2E8A17-3C94-4B60-A1F3-9E07C6B2D458}";
// What a later start sends to the first instance.
constexpr char kRestoreRequest[] = "restore\n";
constexpr int kConnectTimeoutMs = 1000;

}  // namespace

QString RunOnceName() {
  return QString::fromLatin1(kRunOnceGuid) + QLatin1Char('-') +
         QString::number(::getuid());
}

RunOnceMapping::RunOnceMapping(const QString& name) : name_(name) {}

RunOnceMapping::~RunOnceMapping() {
  if (server_ != nullptr) server_->close();
}

bool RunOnceMapping::CheckRunOnce() {
  {
    QLocalSocket earlier;
    earlier.connectToServer(name_, QIODevice::WriteOnly);
    if (earlier.waitForConnected(kConnectTimeoutMs)) {
      earlier.write(kRestoreRequest);
      earlier.waitForBytesWritten(kConnectTimeoutMs);
      earlier.disconnectFromServer();
      return false;
    }
  }
  // Nobody answers: a socket file left by an instance that ended without
  // closing it would make listen() fail.
  QLocalServer::removeServer(name_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name_)) {
    // Without the socket the rule cannot hold; the console still runs.
    delete server_;
    server_ = nullptr;
    return true;
  }
  connect(server_, &QLocalServer::newConnection, this,
          &RunOnceMapping::OnLaterStart);
  return true;
}

void RunOnceMapping::SetMainWindow(QWidget* window) { mainWindow_ = window; }

void RunOnceMapping::OnLaterStart() {
  while (QLocalSocket* later = server_->nextPendingConnection()) {
    connect(later, &QLocalSocket::disconnected, later,
            &QLocalSocket::deleteLater);
    connect(later, &QLocalSocket::readyRead, this, [this, later] {
      // Any request means the same: come to the front.
      later->readAll();
      RaiseMainWindow();
    });
    if (later->bytesAvailable() > 0) {
      later->readAll();
      RaiseMainWindow();
    }
  }
}

void RunOnceMapping::RaiseMainWindow() {
  if (mainWindow_ == nullptr) return;
  mainWindow_->showNormal();
  mainWindow_->raise();
  mainWindow_->activateWindow();
  // A modal dialog of the console stays in front of its main window.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != mainWindow_ && modal->isVisible() &&
      modal->isEnabled()) {
    modal->raise();
    modal->activateWindow();
  }
}
