// Steps shared by the tests that drive the console's real windows through a
// scan and a recovery: counting how often a dialog shows, finding the
// result page's views, and a click whose message boxes are answered.
#ifndef UNDELEX_TESTS_CONSOLE_WINDOW_STEPS_H_
#define UNDELEX_TESTS_CONSOLE_WINDOW_STEPS_H_

#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidget>
#include <initializer_list>

#include "console/windows/MainWindow.h"
#include "tests/console/console_harness.h"

namespace undel::testing {

// Counts how often a window is shown.
class ShowCounter : public QObject {
 public:
  explicit ShowCounter(QWidget* window) { window->installEventFilter(this); }
  int shows = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    return false;
  }
};

// The result page's folder tree and folder list; null where `main` has
// none.
struct ResultViews {
  QTreeWidget* tree = nullptr;
  QTreeView* folderList = nullptr;
};
inline ResultViews FindResultViews(const TfrmMain* main) {
  return {main->findChild<QTreeWidget*>("LwVclTreeView1"),
          main->findChild<QTreeView*>("LwVclListView1")};
}

// Clicks `button` while the message boxes it opens are answered with
// `answers` in turn; the texts of the boxes answered.
inline QStringList ClickAnswering(QWidget* button,
                                  std::initializer_list<int> answers) {
  MessageBoxAnswerer answerer(answers);
  QTest::mouseClick(button, Qt::LeftButton);
  return answerer.Texts();
}

}  // namespace undel::testing

#endif  // UNDELEX_TESTS_CONSOLE_WINDOW_STEPS_H_
