// How long the console takes from the end of a scan to the result page:
// the folder tree built from the engine's result tree and the first folder
// listed. The scan runs through the exports first; the time covers the
// result page's own work (with its 100 ms pause before the first folder is
// shown, which the console keeps on purpose).
//
//   console_result_page IMAGE [RUNS]
//
// Prints one line per run and the median. Run with
// QT_QPA_PLATFORM=offscreen (bench/console_result_page.sh does).
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/pages/DrivePage.h"
#include "console/support/ConsoleState.h"
#include "console/support/DriverInfo.h"
#include "console/windows/ConsoleProgram.h"
#include "console/windows/MainWindow.h"
#include "interfaces/undelcore.h"

namespace {

int CountItems(const QTreeWidgetItem* item) {
  int count = 1;
  for (int i = 0; i < item->childCount(); ++i)
    count += CountItems(item->child(i));
  return count;
}

bool WaitForScanEnd() {
  char16_t buffer[kUndelTextBuffer] = {};
  while (true) {
    uint64_t position = 0, end = 0, files = 0, folders = 0;
    int32_t phase = 0;
    uint8_t finished = 0;
    char16_t* name = buffer;
    GetProgress(&position, &end, &files, &folders, &name, &phase, &finished);
    if (finished) return LastEngineError().code == 0;
    QThread::msleep(10);
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: console_result_page IMAGE [RUNS]\n");
    return 2;
  }
  const QString image = QString::fromLocal8Bit(argv[1]);
  const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::optional<DriverInfo> info = QueryDriverInfo(image);
  if (!info) {
    std::fprintf(stderr, "console_result_page: %s holds no volume\n", argv[1]);
    return 1;
  }
  const bool ntfs = info->fileSystem == QLatin1String("NTFS");

  const ConsoleWindows windows = CreateConsole();
  TfrmMain* main = windows.frmMain;
  main->show();
  QCoreApplication::processEvents();
  auto* tree = main->findChild<QTreeWidget*>(QStringLiteral("LwVclTreeView1"));
  auto* list = main->findChild<QTreeView*>(QStringLiteral("LwVclListView1"));

  ConsoleState& state = TheConsoleState();
  const std::u16string path = image.toStdU16String();
  std::vector<double> resultMs;
  for (int run = 1; run <= runs; ++run) {
    // As the scan start does: the page lets go of the old tree first.
    state.scanNtfs = ntfs;
    main->Initscan();
    QElapsedTimer clock;
    clock.start();
    SetNtfs(ntfs ? 1 : 0);
    const uint8_t started = ntfs ? ProcNtfs(path.c_str(), path.c_str(), 0, 0)
                                 : ProcFat(path.c_str(), path.c_str(), 0);
    if (!started || !WaitForScanEnd()) {
      std::fprintf(stderr, "console_result_page: the scan failed: %s\n",
                   qPrintable(LastEngineError().text));
      return 1;
    }
    const double scanMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    main->ShowScanResults();
    const double pageMs = clock.nsecsElapsed() / 1e6;
    resultMs.push_back(pageMs);
    const int treeItems =
        tree->topLevelItemCount() > 0 ? CountItems(tree->topLevelItem(0)) : 0;
    std::printf(
        "run %d: scan %.0f ms; result page %.0f ms (%d folders in the tree, "
        "%d rows listed)\n",
        run, scanMs, pageMs, treeItems, list->model()->rowCount());
    std::fflush(stdout);
    main->ShowScanStopped();
    main->drivePage()->show();
  }
  std::printf("median result page: %.0f ms over %d runs\n", Median(resultMs),
              runs);
  DestroyConsole();
  return 0;
}
