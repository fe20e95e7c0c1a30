// The helper layer: the remembered skin, the message boxes, the styling of
// borderless windows, the registered windows and the About page.
#include "interfaces/aidmate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "console/support/TextTable.h"
#include "tests/console/console_harness.h"

namespace {

// What the answering timer saw in the box before pressing, kept for checks after the blocking call
// returns.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;  // their words, in the box's order
};

// Answers the next message box by pressing its button with `answer`'s
// standard button, and records what the box showed.
void AnswerNextBox(QMessageBox::StandardButton answer, SeenBox* seen) {
  // Armed before the box opens: the zero-delay timer runs once the box's event loop is spinning,
  // and while no modal widget is active yet it re-arms itself.
  QTimer::singleShot(0, [answer, seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      AnswerNextBox(answer, seen);  // not open yet: look again
      return;
    }
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    for (QAbstractButton* button : box->buttons()) {
      seen->buttons.append(button->text());
    }
    if (QAbstractButton* button = box->button(answer)) {
      button->click();
    } else {
      box->close();  // the window's own close, no button
    }
  });
}

}  // namespace

// init runs before every slot and removes the stored skin, so no slot sees a skin stored by
// another.
class AidmateTest : public QObject {
  Q_OBJECT

 private slots:
  // One table for the whole run; the message box takes its Yes and No words from the table's
  // labels.
  void initTestCase() { table_ = new TFrmInfo(); }
  void cleanupTestCase() { delete table_; }
  void init() { QSettings("Corvane", "Undelex").remove("Skin"); }

  // With nothing stored, InitDLL leaves the caller's state at the 1 it passed in.
  void NothingRememberedLeavesTheSkin() {
    uint8_t skinState = 1;
    g_AidmateDLL_InitDLL("Corvane Data Recovery", "1.4.8.0", nullptr,
                         &skinState);
    QCOMPARE(skinState, uint8_t(1));
  }

  void TheLastSkinComesBack_data() {
    QTest::addColumn<int>("skinCode");
    QTest::newRow("Blue") << 0;
    QTest::newRow("Yellow") << 3;
    QTest::newRow("Red") << 4;
  }
  // Storing 1 first ensures skinCode is what replaced an earlier value. It comes back as skinCode
  // + 1, so Yellow's 3 gives 4.
  void TheLastSkinComesBack() {
    QFETCH(int, skinCode);
    g_AidmateDLL_SetSkin(1);
    g_AidmateDLL_SetSkin(skinCode);
    uint8_t skinState = 1;
    g_AidmateDLL_InitDLL("Corvane Data Recovery", "1.4.8.0", nullptr,
                         &skinState);
    QCOMPARE(int(skinState), skinCode + 1);
  }

  void AStrangeRememberedValueIsIgnored_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("5") << QVariant(5);
    QTest::newRow("-1") << QVariant(-1);
    QTest::newRow("text") << QVariant("Blue");
  }
  // A stored 5, a -1 and a text value are all rejected, and the state stays at 1.
  void AStrangeRememberedValueIsIgnored() {
    QFETCH(QVariant, stored);
    {
      QSettings settings("Corvane", "Undelex");
      settings.setValue("Skin", stored);
    }
    uint8_t skinState = 1;
    g_AidmateDLL_InitDLL("Corvane Data Recovery", "1.4.8.0", nullptr,
                         &skinState);
    QCOMPARE(skinState, uint8_t(1));
  }

  // 2 is stored and the later 5 is refused, so InitDLL gives back 2 + 1 = 3.
  void ASkinCodeOutOfRangeIsNotRemembered() {
    g_AidmateDLL_SetSkin(2);
    g_AidmateDLL_SetSkin(5);
    uint8_t skinState = 1;
    g_AidmateDLL_InitDLL("Corvane Data Recovery", "1.4.8.0", nullptr,
                         &skinState);
    QCOMPARE(skinState, uint8_t(3));
  }

  // Each row gives the flags passed to MessageBox, the standard button to press, the expected icon
  // and button words, and the number the call must return. A question closed without a button
  // returns 7, as pressing No does.
  void MessageBoxFollowsTheFlags_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("press");  // QMessageBox::StandardButton
    QTest::addColumn<int>("icon");   // QMessageBox::Icon
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("answer");
    const QStringList ok = {"OK"};
    const QStringList yesNo = {"Yes", "No"};
    QTest::newRow("information") << 64 << int(QMessageBox::Ok)
                                 << int(QMessageBox::Information) << ok << 1;
    QTest::newRow("warning")
        << 48 << int(QMessageBox::Ok) << int(QMessageBox::Warning) << ok << 1;
    QTest::newRow("error") << 16 << int(QMessageBox::Ok)
                           << int(QMessageBox::Critical) << ok << 1;
    QTest::newRow("question, Yes") << 36 << int(QMessageBox::Yes)
                                   << int(QMessageBox::Question) << yesNo << 6;
    QTest::newRow("question, No") << 36 << int(QMessageBox::No)
                                  << int(QMessageBox::Question) << yesNo << 7;
    QTest::newRow("question closed without a button")
        << 36 << int(QMessageBox::NoButton) << int(QMessageBox::Question)
        << yesNo << 7;
  }
  void MessageBoxFollowsTheFlags() {
    QFETCH(int, flags);
    QFETCH(int, press);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QFETCH(int, answer);
    SeenBox seen;
    // Armed before the call, because the call blocks until the box is closed.
    AnswerNextBox(static_cast<QMessageBox::StandardButton>(press), &seen);
    const int answered =
        g_AidmateDLL_MessageBox(nullptr, Caption("LabCurrentDriver"),
                                Caption("LabMessagetitle"), flags);
    QCOMPARE(answered, answer);
    QCOMPARE(seen.title, QStringLiteral("Attention"));
    QCOMPARE(int(seen.icon), icon);
    // Both word lists are sorted, so only the set of words is compared and not the box's order.
    QStringList words = seen.buttons;
    words.sort();
    QStringList expectedWords = buttons;
    expectedWords.sort();
    QCOMPARE(words, expectedWords);
    // The markers become line breaks in the box.
    QVERIFY(!seen.text.contains("#13#10"));
    QVERIFY(seen.text.contains("damaged. \n\nFor example"));
  }

  // The box reads its Yes and No words from LabYes and LabNo when it opens. The labels are put
  // back to English afterwards, because the table is shared by every slot.
  void MessageBoxButtonsSpeakTheTablesLanguage() {
    // The table's words, as a language change would set them.
    table_->findChild<QLabel*>("LabYes")->setText("Ja");
    table_->findChild<QLabel*>("LabNo")->setText("Nein");
    SeenBox seen;
    AnswerNextBox(QMessageBox::Yes, &seen);
    QCOMPARE(g_AidmateDLL_MessageBox(nullptr, "?", "Achtung", 36), 6);
    QCOMPARE(seen.buttons.size(), 2);
    QVERIFY(seen.buttons.contains("Ja"));
    QVERIFY(seen.buttons.contains("Nein"));
    table_->findChild<QLabel*>("LabYes")->setText("Yes");
    table_->findChild<QLabel*>("LabNo")->setText("No");
  }

  // FormStyle adds the frameless flag but keeps the dialog shown and of Dialog type; a second call
  // changes neither.
  void FormStyleMakesABorderlessWindowOfTheSameKind() {
    QDialog dialog;
    dialog.resize(300, 200);
    dialog.show();
    g_AidmateDLL_FormStyle(&dialog);
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.windowType(), Qt::Dialog);
    QVERIFY(dialog.isVisible());
    // Styling again (each resize does) keeps it as it is.
    g_AidmateDLL_FormStyle(&dialog);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
  }

  // An unknown name gives null, and a registered window is forgotten once it is deleted.
  void FormsAreKnownByName() {
    auto* window = new QWidget();
    g_AidmateDLL_AddForm("frmFindfile", window);
    QCOMPARE(AidmateForm("frmFindfile"), window);
    QCOMPARE(AidmateForm("frmNothing"), nullptr);
    delete window;
    QCOMPARE(AidmateForm("frmFindfile"), nullptr);
  }

  // frmMain and FrmInfo are registered before InitDLL and ShowAidmate. Both are reset to null at
  // the end, because main is a local that dies with this slot.
  void AboutPageFillsItsPanelAndChangesTheLanguage() {
    QWidget main;
    g_AidmateDLL_AddForm("frmMain", &main);
    g_AidmateDLL_AddForm("FrmInfo", table_);
    main.resize(700, 527);
    auto* panel = new QWidget(&main);
    panel->setGeometry(24, 72, 659, 421);
    uint8_t skinState = 1;
    g_AidmateDLL_InitDLL("Corvane Data Recovery", "1.4.8.0", &main, &skinState);
    g_AidmateDLL_ShowAidmate(panel, 0, 0, panel->width(), panel->height());
    main.show();

    auto* product = panel->findChild<QLabel*>("lblAidmateProduct");
    QVERIFY(product != nullptr);
    QCOMPARE(product->text(), QStringLiteral("Corvane Data Recovery"));
    QCOMPARE(panel->findChild<QLabel*>("lblAidmateVersion")->text(),
             QStringLiteral("1.4.8.0"));
    auto* home = panel->findChild<QLabel*>("lblAidmateHome");
    QVERIFY(home != nullptr);
    QVERIFY(home->text().contains(AidmateHomePage()));

    QWidget* page = panel->findChild<QWidget*>("AidmatePage");
    QVERIFY(page != nullptr);
    // The page fills the panel, and ChangeSize refits it to the panel's new size.
    QCOMPARE(page->geometry(), panel->rect());
    panel->resize(800, 500);
    g_AidmateDLL_ChangeSize();
    QCOMPARE(page->geometry(), panel->rect());

    auto* chooser = panel->findChild<QComboBox*>("cmbLanguage");
    QVERIFY(chooser != nullptr);
    QVERIFY(chooser->count() >= 2);
    QCOMPARE(chooser->itemText(0), QStringLiteral("English"));
    QCOMPARE(chooser->itemText(1), QStringLiteral("Deutsch"));
    // Choosing index 1 switches captions at once, both the table's LabYes and the page's own
    // language label.
    chooser->setCurrentIndex(1);
    QCOMPARE(Caption("LabYes"), QStringLiteral("Ja"));
    QCOMPARE(panel->findChild<QLabel*>("lblAidmateLanguage")->text(),
             QStringLiteral("Sprache:"));
    chooser->setCurrentIndex(0);
    QCOMPARE(Caption("LabYes"), QStringLiteral("Yes"));
    // A language loaded elsewhere shows in the chooser.
    QVERIFY(g_AidmateDLL_LoadLanguage(":/translations/de.lng"));
    QCOMPARE(chooser->currentIndex(), 1);
    QVERIFY(g_AidmateDLL_LoadLanguage(":/translations/en.lng"));
    QCOMPARE(chooser->currentIndex(), 0);
    QCOMPARE(panel->findChild<QLabel*>("lblAidmateLanguage")->text(),
             QStringLiteral("Language:"));
    // Runs pending events while main and the page still exist, before their names are cleared.
    QCoreApplication::processEvents();
    g_AidmateDLL_AddForm("frmMain", nullptr);
    g_AidmateDLL_AddForm("FrmInfo", nullptr);
  }

 private:
  TFrmInfo* table_ = nullptr;
};

CONSOLE_TEST_MAIN(AidmateTest)
#include "aidmate_test.moc"
