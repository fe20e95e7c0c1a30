// Draws the console's real windows off screen and saves the pictures the
// README shows: the drive page with a disk image listed, the scan dialog
// held in the middle of a scan, the result page after the scan, and the
// result page in each of the five skins (skin-blue.png, ...), the filter
// dialog with a type group chosen, the search page it fills, and the
// recovery dialog held in the middle of recovering the search page's rows.
//
//   console_screenshots IMAGE OUTPUT_FOLDER
//
// The recovered files go to a temporary folder that is removed at the end.
//
// Run with QT_QPA_PLATFORM=offscreen (scripts/screenshots.sh does).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>
#include <cstdio>
#include <functional>

#include "console/controls/HeaderCheckBox.h"
#include "console/dialogs/FilterDialog.h"
#include "console/dialogs/RecoveryProgressDialog.h"
#include "console/dialogs/ScanProgressDialog.h"
#include "console/pages/DrivePage.h"
#include "console/support/ConsoleState.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"

namespace {

// Lets the windows lay out and paint.
void Settle(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

bool Save(QWidget* window, const QString& file) {
  if (window->grab().save(file)) {
    std::printf("saved %s\n", qPrintable(file));
    return true;
  }
  std::fprintf(stderr, "console_screenshots: cannot write %s\n",
               qPrintable(file));
  return false;
}

// Runs `action` once `dialog` is the active modal window, from inside its
// modal loop; the returned timer must live until then.
void WhenModal(QTimer& hook, QWidget* dialog, std::function<void()> action) {
  hook.setInterval(5);
  QObject::connect(&hook, &QTimer::timeout, [&hook, dialog, action] {
    if (QApplication::activeModalWidget() != dialog || !dialog->isVisible()) {
      return;
    }
    hook.stop();
    action();
  });
  hook.start();
}

// Accepts the message box that closes a recovery ("File recovery is
// complete!") as soon as it shows.
void AcceptNextMessageBox(QTimer& hook) {
  hook.setInterval(5);
  QObject::connect(&hook, &QTimer::timeout, [&hook] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    hook.stop();
    box->accept();
  });
  hook.start();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  if (argc != 3) {
    std::fprintf(stderr, "usage: console_screenshots IMAGE OUTPUT_FOLDER\n");
    return 2;
  }
  const QString image = QString::fromLocal8Bit(argv[1]);
  const QDir output(QString::fromLocal8Bit(argv[2]));
  if (!output.exists() && !QDir().mkpath(output.path())) {
    std::fprintf(stderr, "console_screenshots: cannot make %s\n", argv[2]);
    return 1;
  }

  const ConsoleWindows windows = CreateConsole();
  TfrmMain* main = windows.frmMain;
  main->show();
  Settle(300);
  // The drive list as the first show fills it, then the image.
  main->timerFreeMemTimer();
  if (!main->drivePage()->AddImageRow(image)) return 1;
  Settle(200);
  bool saved = Save(main, output.filePath(QStringLiteral("drive-page.png")));

  // The scan dialog, paused as soon as it shows, is drawn; then the scan
  // goes on to its end.
  bool dialogSaved = false;
  QTimer hook;
  hook.setInterval(5);
  QObject::connect(&hook, &QTimer::timeout, [&] {
    TFrmScanProgress* dialog = windows.FrmScanProgress;
    if (QApplication::activeModalWidget() != dialog || !dialog->isVisible()) {
      return;
    }
    hook.stop();
    // Drawn at once: letting events run here would start the held scan
    // inside this handler, whose Continue then never comes.
    dialog->btnPClick();
    dialogSaved =
        Save(dialog, output.filePath(QStringLiteral("scan-dialog.png")));
    dialog->btnPClick();
  });
  hook.start();
  TheConsoleState().scanRequested = 1;
  main->StartScan(false, false);
  Settle(300);
  // The first folder below the root shows its deleted files, as a
  // keyboard step down the tree does.
  auto* tree = main->findChild<QTreeWidget*>(QStringLiteral("LwVclTreeView1"));
  if (tree != nullptr && tree->topLevelItemCount() > 0 &&
      tree->topLevelItem(0)->childCount() > 0) {
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    Settle(300);
  }
  saved = saved && dialogSaved &&
          Save(main, output.filePath(QStringLiteral("result-page.png")));

  // The result page once in every skin, chosen through its skin button,
  // with a row of the folder list selected to show the skin's selection.
  auto* list = main->findChild<QTreeView*>(QStringLiteral("LwVclListView1"));
  if (list != nullptr && list->model() != nullptr &&
      list->model()->rowCount() > 0) {
    list->setCurrentIndex(list->model()->index(0, 0));
  }
  for (const char* skin : {"Blue", "Green", "Black", "Yellow", "Red"}) {
    auto* button = main->findChild<QPushButton*>(QStringLiteral("btnSkin") +
                                                 QLatin1String(skin));
    if (button == nullptr) return 1;
    button->click();
    Settle(200);
    saved = saved &&
            Save(main, output.filePath(
                           QStringLiteral("skin-%1.png")
                               .arg(QLatin1String(skin).toString().toLower())));
  }
  main->findChild<QPushButton*>(QStringLiteral("btnSkinBlue"))->click();
  Settle(200);

  // The filter dialog with "Picture Files" chosen, as a user picks it from
  // the list; OK fills the search page.
  bool filterSaved = false;
  QTimer filterHook;
  WhenModal(filterHook, windows.frmFindfile, [&] {
    TfrmFindfile* dialog = windows.frmFindfile;
    auto* types =
        dialog->findChild<QComboBox*>(QStringLiteral("LwVclComboBox1"));
    constexpr int kPictureFiles = 2;
    types->setCurrentIndex(kPictureFiles);
    emit types->activated(kPictureFiles);
    filterSaved =
        Save(dialog, output.filePath(QStringLiteral("filter-dialog.png")));
    dialog->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  });
  main->btnSearchClick();
  Settle(300);
  // Every row ticked through the header's box.
  auto* searchHeader =
      main->findChild<HeaderCheckBox*>(QStringLiteral("LwVclListCheckbox2"));
  if (searchHeader != nullptr) emit searchHeader->Lwclick();
  Settle(200);
  saved = saved && filterSaved &&
          Save(main, output.filePath(QStringLiteral("search-page.png")));

  // The recovery dialog, paused as soon as it shows and drawn at once (as
  // the scan dialog above), then the recovery runs to its end.
  QTemporaryDir target;
  bool recoverySaved = false;
  QTimer recoveryHook;
  QTimer closingHook;
  WhenModal(recoveryHook, windows.FrmRecoveryProgress, [&] {
    TFrmRecoveryProgress* dialog = windows.FrmRecoveryProgress;
    dialog->btnPClick();
    recoverySaved =
        Save(dialog, output.filePath(QStringLiteral("recovery-dialog.png")));
    dialog->btnPClick();
    AcceptNextMessageBox(closingHook);
  });
  main->RecoverFolderInto(2, target.path());
  saved = saved && recoverySaved;

  DestroyConsole();
  return saved ? 0 : 1;
}
