// The language chosen on the About page comes back at the next start, as
// the skin does; a chosen file that is gone leaves the English texts.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "console/support/ConsoleState.h"
#include "console/support/TextTable.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"
#include "tests/console/console_harness.h"

using undel::testing::ShowFreshConsole;

namespace {

QString QuickScanCaption(const ConsoleWindows& windows) {
  return windows.frmMain->findChild<QPushButton*>("btnQuickscan")->text();
}

// Chooses the language called `name` in the About page's chooser, as a
// user does.
bool ChooseLanguage(const ConsoleWindows& windows, const QString& name) {
  auto* chooser = windows.frmMain->findChild<QComboBox*>("cmbLanguage");
  if (chooser == nullptr) return false;
  const int index = chooser->findText(name);
  if (index < 0) return false;
  chooser->setCurrentIndex(index);
  QCoreApplication::processEvents();
  return true;
}

}  // namespace

class LanguageMemoryTest : public QObject {
  Q_OBJECT

 private slots:
  void ChosenLanguageComesBackAtTheNextStart() {
    ConsoleWindows windows = ShowFreshConsole();
    QCOMPARE(QuickScanCaption(windows), QStringLiteral("Quick Scan"));
    QVERIFY(ChooseLanguage(windows, QStringLiteral("Deutsch")));
    QCOMPARE(QuickScanCaption(windows), QStringLiteral("Schnellscan"));
    DestroyConsole();

    windows = ShowFreshConsole();
    QCOMPARE(Caption("LabYes"), QStringLiteral("Ja"));
    QCOMPARE(QuickScanCaption(windows), QStringLiteral("Schnellscan"));
    auto* chooser = windows.frmMain->findChild<QComboBox*>("cmbLanguage");
    QCOMPARE(chooser->currentText(), QStringLiteral("Deutsch"));

    // Back to English, which the next start keeps too.
    QVERIFY(ChooseLanguage(windows, QStringLiteral("English")));
    DestroyConsole();
    windows = ShowFreshConsole();
    QCOMPARE(Caption("LabYes"), QStringLiteral("Yes"));
    QCOMPARE(QuickScanCaption(windows), QStringLiteral("Quick Scan"));
    DestroyConsole();
  }

  void AChosenFileThatIsGoneLeavesEnglish() {
    QTemporaryDir program;
    const QString extra = program.filePath("translations");
    QVERIFY(QDir().mkpath(extra));
    QFile::copy(QStringLiteral(":/translations/de.lng"),
                extra + QStringLiteral("/mine.lng"));
    SetProgramFolder(program.path());

    ConsoleWindows windows = ShowFreshConsole();
    auto* chooser = windows.frmMain->findChild<QComboBox*>("cmbLanguage");
    const int mine = chooser->findData(extra + QStringLiteral("/mine.lng"));
    QVERIFY(mine >= 0);
    chooser->setCurrentIndex(mine);
    QCOMPARE(Caption("LabYes"), QStringLiteral("Ja"));
    DestroyConsole();

    QVERIFY(QFile::remove(extra + QStringLiteral("/mine.lng")));
    // A new console starts from its English captions; the remembered file
    // cannot be read, so they stay.
    windows = ShowFreshConsole();
    QCOMPARE(Caption("LabYes"), QStringLiteral("Yes"));
    QCOMPARE(QuickScanCaption(windows), QStringLiteral("Quick Scan"));
    DestroyConsole();
  }
};

CONSOLE_TEST_MAIN(LanguageMemoryTest)
#include "language_memory_test.moc"
