// The drive page of a user who may not read the drives: the notice that
// says so, the offer to start again as administrator, and the images that
// still work. Started as root, the program gives up root's rights first
// (it becomes "nobody"), so the engine finds the block devices unreadable
// as it does for a normal user.
#include <grp.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "console/controls/LinkLabel.h"
#include "console/lists/DriveList.h"
#include "console/pages/DrivePage.h"
#include "console/support/AdminRestart.h"
#include "console/support/TextTable.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "interfaces/undelcore.h"
#include "tests/console/console_harness.h"

using undel::testing::FixturePath;
using undel::testing::MessageBoxAnswerer;
using undel::testing::ShowFreshConsole;
using undel::testing::WaitUntil;

namespace {

constexpr uid_t kNobody = 65534;

// Root's rights, given up for good before anything else runs.
bool BecomeNobody() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 &&
         ::setresgid(kNobody, kNobody, kNobody) == 0 &&
         ::setresuid(kNobody, kNobody, kNobody) == 0;
}

void RefreshDiskList(DrivePage* page) {
  QTest::mouseClick(page->findChild<QLabel*>("LwvclUrllabel1"), Qt::LeftButton);
}

}  // namespace

class DrivePageRightsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    if (CheckAdmin() != 0) {
      QSKIP("this user may read block devices; nothing is lacking");
    }
  }

  void init() {
    windows_ = ShowFreshConsole();
    page_ = windows_.frmMain->drivePage();
    RefreshDiskList(page_);
  }
  void cleanup() { DestroyConsole(); }

  void theNoticeSaysWhyTheDrivesCannotBeRead() {
    const QLabel* notice = page_->rightsNotice();
    QVERIFY(!notice->isHidden());
    QCOMPARE(notice->text(), Caption("LabNoRights"));
    QVERIFY(notice->text().contains(QStringLiteral("administrator rights")));
    // The list makes room for it.
    QVERIFY(page_->driveList()->geometry().top() > notice->geometry().bottom());
  }

  void imagesTheUserCanReadStillWork() {
    const QString image = FixturePath("fat16");
    QVERIFY(page_->AddImageRow(image));
    QCOMPARE(page_->SelectedCaption(), image);
    QVERIFY(!page_->rightsNotice()->isHidden());
  }

  // pkexec is looked up on the PATH; a stand-in there records what it is
  // given and answers as pkexec does when the user dismisses its dialog.
  void aDismissedRestartBringsTheWindowBack() {
    QTemporaryDir tools;
    const QString arguments = tools.filePath("arguments");
    QFile pkexec(tools.filePath("pkexec"));
    QVERIFY(pkexec.open(QIODevice::WriteOnly));
    pkexec.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n"
                                "exit 126\n")
                     .arg(arguments)
                     .toUtf8());
    pkexec.close();
    QVERIFY(pkexec.setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                                  QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.path().toUtf8() + ':' + path);
    RefreshDiskList(page_);

    LinkLabel* restart = page_->restartAsAdministrator();
    QVERIFY(!restart->isHidden());
    QCOMPARE(restart->text(), Caption("LabRestartAdmin"));
    // A failed start would say so in a message box.
    MessageBoxAnswerer answers({kIdOk});
    QTest::mouseClick(restart, Qt::LeftButton);
    qputenv("PATH", path);
    QVERIFY(WaitUntil([&] { return QFile::exists(arguments); }));
    QVERIFY(WaitUntil([&] { return windows_.frmMain->isVisible(); }));
    QFile given(arguments);
    QVERIFY(given.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(given.readAll()),
             QCoreApplication::applicationFilePath() + '\n');
    QCOMPARE(answers.Texts(), QStringList());
  }

  void withoutPkexecNothingIsOffered() {
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    RefreshDiskList(page_);
    qputenv("PATH", path);
    QVERIFY(!page_->rightsNotice()->isHidden());
    QVERIFY(page_->restartAsAdministrator()->isHidden());
  }

 private:
  ConsoleWindows windows_;
  DrivePage* page_ = nullptr;
};

int main(int argc, char** argv) {
  if (!BecomeNobody()) {
    std::perror("drive_page_rights_test: cannot give up root's rights");
    return 1;
  }
  // Root's runtime folder is closed to nobody.
  ::unsetenv("XDG_RUNTIME_DIR");
  undel::testing::UseFreshConsoleSettings();
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  app.setQuitOnLastWindowClosed(false);
  DrivePageRightsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "drive_page_rights_test.moc"
