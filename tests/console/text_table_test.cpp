// The text table and the language change: captions by label name, the
// quality words, line breaks, and replacing every registered window's
// captions from a language file.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "console/aidmate/aidmate_language_file.h"
#include "console/dialogs/TipDialog.h"
#include "console/support/ConsoleState.h"
#include "console/support/TextTable.h"
#include "interfaces/aidmate.h"
#include "tests/console/console_harness.h"

namespace {

// Both paths point into Qt resources. AboutPageOffersTheInstalledLanguages expects the built-in
// German entry to keep this resource path even when a copy of the file is installed.
const QString kEnglish = QStringLiteral(":/translations/en.lng");
const QString kGerman = QStringLiteral(":/translations/de.lng");

// Stands in for the main window: counts the language-change events it is
// sent and holds a few controls of the main window's names.
class MainStandIn : public QWidget {
 public:
  // The controls carry object names that a frmMain section addresses: a button whose text is
  // replaced and a button that has only a hint. There is also a label nested inside a child panel,
  // and an action, which is not a widget. A load must therefore reach nested children and
  // non-widget objects.
  MainStandIn() {
    auto* quick = new QPushButton(QStringLiteral("Quick Scan"), this);
    quick->setObjectName(QStringLiteral("btnQuickscan"));
    auto* minimize = new QPushButton(this);
    minimize->setObjectName(QStringLiteral("btnMin"));
    auto* panel = new QWidget(this);
    auto* folders = new QLabel(QStringLiteral("Folders"), panel);
    folders->setObjectName(QStringLiteral("LwVclPanel4"));
    auto* check = new QAction(QStringLiteral("Check"), panel);
    check->setObjectName(QStringLiteral("MCheck"));
  }
  // Counts kChangeLanguageEvent deliveries. cleanup sets it back to zero, so each test counts only
  // the events of its own loads.
  int languageChanges = 0;

 protected:
  // The language change arrives as a custom event type, so it is caught here in event(). Every
  // event is still passed on to QWidget.
  bool event(QEvent* event) override {
    if (event->type() == kChangeLanguageEvent) ++languageChanges;
    return QWidget::event(event);
  }
};

// Gathers the caption keys of every section with the given name. If that name occurs in more than
// one section, their keys are merged. A name that does not occur gives an empty set.
QSet<QString> KeysOf(const aidmate::LanguageFile& file,
                     const QString& section) {
  QSet<QString> keys;
  for (const auto& candidate : file.sections) {
    if (candidate.name != section) continue;
    for (const auto& caption : candidate.captions) keys.insert(caption.first);
  }
  return keys;
}

// Section names in file order, with duplicates kept. Comparing these lists therefore checks order
// as well as membership.
QStringList SectionsOf(const aidmate::LanguageFile& file) {
  QStringList names;
  for (const auto& section : file.sections) names.append(section.name);
  return names;
}

}  // namespace

class TextTableTest : public QObject {
  Q_OBJECT

 private slots:
  // Both windows are registered under the section names a language file uses. The test owns both
  // and deletes them in cleanupTestCase.
  void initTestCase() {
    table_ = new TFrmInfo();
    main_ = new MainStandIn();
    g_AidmateDLL_AddForm("frmMain", main_);
    g_AidmateDLL_AddForm("FrmInfo", table_);
  }
  void cleanupTestCase() {
    delete main_;
    delete table_;
  }
  void cleanup() {
    // Every test starts from the English captions.
    QVERIFY(g_AidmateDLL_LoadLanguage(kEnglish));
    // This delivers the change event posted by the reload before the counter is zeroed. Without
    // it, the event would arrive during the next test and be counted there.
    QCoreApplication::processEvents();
    main_->languageChanges = 0;
  }

  void TheTableIsTheOneInstance() {
    QCOMPARE(FrmInfo(), table_);
    QCOMPARE(table_->objectName(), QStringLiteral("FrmInfo"));
  }

  // The expected texts are the English table's. The "#13#10" markers stay in them, because Caption
  // returns the table text without line breaks applied. A label the table lacks gives an empty
  // string.
  void CaptionsAreExact_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::newRow("LabMessagetitle") << "LabMessagetitle"
                                     << "Attention";
    QTest::newRow("LabScanning")
        << "LabScanning" << QString::fromUtf8("Scanning…");
    QTest::newRow("LabBuildtree")
        << "LabBuildtree" << QString::fromUtf8("Creating directory tree…");
    QTest::newRow("LabPool") << "LabPool"
                             << "Poor";
    QTest::newRow("LabNa") << "LabNa"
                           << "N/A";
    QTest::newRow("LabFilestatue") << "LabFilestatue"
                                   << "State";
    QTest::newRow("LabAudiofile") << "LabAudiofile"
                                  << "Audio files";
    QTest::newRow("LabCurrentDriver")
        << "LabCurrentDriver"
        << "Do not recover files to the current drive, or the data to "
           "recover may be damaged. #13#10#13#10For example, if the drive "
           "you scan is drive C:, do not recover the data back to any "
           "directory in drive C:.#13#10If your system has only one drive, "
           "please recover the data to a removable drive!";
    QTest::newRow("LabQuickhit")
        << "LabQuickhit"
        << "To get back deleted files, please first use Quick Scan, which "
           "can find#13#10almost all deleted files quickly (recommended).";
    QTest::newRow("LabLowVolume")
        << "LabLowVolume"
        << "Not enough free space in the target folder for the files to "
           "recover! Choose a folder on a drive with more free space, or "
           "tick fewer files.";
    QTest::newRow("LabSelectfolder")
        << "LabSelectfolder"
        << "Select the folder to recover the files into";
    QTest::newRow("unknown label") << "LabNoSuchText"
                                   << "";
  }
  void CaptionsAreExact() {
    QFETCH(QString, label);
    QFETCH(QString, caption);
    const QByteArray name = label.toLatin1();
    // The free function and the table's own Text method must give the same text for every row.
    QCOMPARE(Caption(name.constData()), caption);
    QCOMPARE(table_->Text(name.constData()), caption);
  }

  // Only qualities 1 through 4 have words of their own. -1, 0 and 5 all give "N/A".
  void QualityWords_data() {
    QTest::addColumn<int>("quality");
    QTest::addColumn<QString>("word");
    QTest::newRow("-1") << -1 << "N/A";
    QTest::newRow("0") << 0 << "N/A";
    QTest::newRow("1") << 1 << "Bad";
    QTest::newRow("2") << 2 << "Poor";
    QTest::newRow("3") << 3 << "Good";
    QTest::newRow("4") << 4 << "Very good";
    QTest::newRow("5") << 5 << "N/A";
  }
  void QualityWords() {
    QFETCH(int, quality);
    QFETCH(QString, word);
    QCOMPARE(table_->GetGoodStr(quality), word);
  }

  void GetnGoodGradesLikeTheRule() {
    // These three calls pin the exact grades: (false, 9, 10) gives 3, (false, 0, 0) gives 4, and
    // (true, 10, 10) gives 0.
    QCOMPARE(TFrmInfo::GetnGood(false, 9, 10), 3);
    QCOMPARE(TFrmInfo::GetnGood(false, 0, 0), 4);
    QCOMPARE(TFrmInfo::GetnGood(true, 10, 10), 0);
  }

  void WithLineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each complete marker becomes one newline, including repeated markers and one at the end. A
    // marker missing its last digit is left untouched.
    QTest::newRow("one") << "a#13#10b"
                         << "a\nb";
    QTest::newRow("two in a row") << "a#13#10#13#10b"
                                  << "a\n\nb";
    QTest::newRow("at the end") << "a#13#10"
                                << "a\n";
    QTest::newRow("an incomplete marker stays") << "a#13#1b"
                                                << "a#13#1b";
    QTest::newRow("none") << "plain"
                          << "plain";
  }
  void WithLineBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The leading :: calls the global WithLineBreaks rather than this test slot of the same name.
    QCOMPARE(::WithLineBreaks(text), expected);
  }

  void GermanReplacesCaptionsAndTellsTheMainWindow() {
    // One load call replaces the table's captions and also the registered main window's control
    // texts and hints. Only the change event waits for the event loop.
    QVERIFY(g_AidmateDLL_LoadLanguage(kGerman));
    QCOMPARE(Caption("LabYes"), QStringLiteral("Ja"));
    QCOMPARE(Caption("LabScanning"), QString::fromUtf8("Durchsuchen…"));
    QCOMPARE(table_->GetGoodStr(4), QStringLiteral("Sehr gut"));
    // Markers stay as they are in the table.
    QVERIFY(Caption("LabCurrentDriver").contains("#13#10#13#10"));
    QCOMPARE(main_->findChild<QPushButton*>("btnQuickscan")->text(),
             QStringLiteral("Schnellscan"));
    QCOMPARE(main_->findChild<QPushButton*>("btnMin")->toolTip(),
             QStringLiteral("Minimieren"));
    QCOMPARE(main_->findChild<QLabel*>("LwVclPanel4")->text(),
             QStringLiteral("Ordner"));
    QCOMPARE(main_->findChild<QAction*>("MCheck")->text(),
             QStringLiteral("Markieren"));
    // The event is posted, not sent: it arrives with the next event round.
    QCOMPARE(main_->languageChanges, 0);
    QCoreApplication::processEvents();
    QCOMPARE(main_->languageChanges, 1);

    // Loading English again restores every text and posts a second event. The count reaches 2
    // after one more event round.
    QVERIFY(g_AidmateDLL_LoadLanguage(kEnglish));
    QCOMPARE(Caption("LabYes"), QStringLiteral("Yes"));
    QCOMPARE(Caption("LabScanning"), QString::fromUtf8("Scanning…"));
    QCOMPARE(main_->findChild<QPushButton*>("btnQuickscan")->text(),
             QStringLiteral("Quick Scan"));
    QCOMPARE(main_->findChild<QAction*>("MCheck")->text(),
             QStringLiteral("Check"));
    QCoreApplication::processEvents();
    QCOMPARE(main_->languageChanges, 2);
  }

  void AFileThatCannotBeReadChangesNothing_data() {
    QTest::addColumn<QByteArray>("content");  // null: no file at all
    QTest::newRow("missing file") << QByteArray();
    // These bytes are not valid UTF-8, so reading the file must fail just as reading a missing
    // file does.
    QTest::newRow("not UTF-8") << QByteArray("[FrmInfo]\nLabYes=J\xff\xfe\n");
  }
  void AFileThatCannotBeReadChangesNothing() {
    QFETCH(QByteArray, content);
    QTemporaryDir folder;
    const QString path = folder.filePath("broken.lng");
    if (!content.isNull()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    // A failed load returns false, keeps the English captions and posts no change event.
    QVERIFY(!g_AidmateDLL_LoadLanguage(path));
    QCOMPARE(Caption("LabYes"), QStringLiteral("Yes"));
    QCoreApplication::processEvents();
    QCOMPARE(main_->languageChanges, 0);
  }

  void UnknownNamesAreIgnored() {
    QTemporaryDir folder;
    const QString path = folder.filePath("odd.lng");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file holds comment lines of both kinds, a section for an unregistered window, an unknown
    // label and a line without an equals sign. The load must still succeed and apply the one valid
    // key. The final carriage return is not part of the caption.
    file.write(
        "; a comment\n"
        "# another\n"
        "[NoSuchForm]\nLabYes=Nope\n"
        "[FrmInfo]\nLabNoSuchLabel=x\nno equals sign\nLabYes=  Si  \r\n");
    file.close();
    QVERIFY(g_AidmateDLL_LoadLanguage(path));
    // The caption is taken as written, blanks included.
    QCOMPARE(Caption("LabYes"), QStringLiteral("  Si  "));
  }

  // The dialogs are children of the main window; a caption of one window's
  // section must not reach a control of the same name in another, whatever
  // order the sections come in.
  void ASectionRenamesOnlyItsOwnWindow() {
    // Both labels are named Label2, and the dialog is itself a child of main_, so main_'s children
    // include both labels. The dialog's section comes first in the file. The test fails if either
    // section's text lands on the other label.
    auto* dialog = new QWidget(main_, Qt::Dialog);
    auto* dialogLabel = new QLabel(QStringLiteral("File type:"), dialog);
    dialogLabel->setObjectName(QStringLiteral("Label2"));
    auto* mainLabel = new QLabel(QStringLiteral("Quick"), main_);
    mainLabel->setObjectName(QStringLiteral("Label2"));
    g_AidmateDLL_AddForm("frmFindfile", dialog);

    QTemporaryDir folder;
    const QString path = folder.filePath("order.lng");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[frmFindfile]\nLabel2=Dateityp:\n[frmMain]\nLabel2=Schnell\n");
    file.close();
    QVERIFY(g_AidmateDLL_LoadLanguage(path));
    QCOMPARE(dialogLabel->text(), QStringLiteral("Dateityp:"));
    QCOMPARE(mainLabel->text(), QStringLiteral("Schnell"));
    // main_ outlives this test, so the added controls are deleted here.
    delete mainLabel;
    delete dialog;
  }

  void BothLanguagesHaveTheSameKeys() {
    const auto english = aidmate::ReadLanguageFile(kEnglish);
    const auto german = aidmate::ReadLanguageFile(kGerman);
    QVERIFY(english && german);
    // The two files must have the same section order and, section by section, the same key sets.
    QCOMPARE(SectionsOf(*german), SectionsOf(*english));
    for (const QString& section : SectionsOf(*english)) {
      QCOMPARE(KeysOf(*german, section), KeysOf(*english, section));
    }
    // Each of these six window names must also have a section.
    const QStringList forms = {"frmMain",         "frmFindfile",
                               "frmExplain",      "FrmInfo",
                               "FrmScanProgress", "FrmRecoveryProgress"};
    for (const QString& form : forms) {
      QVERIFY2(SectionsOf(*english).contains(form), qPrintable(form));
    }
  }

  // The English file is the table as built: every label, the same words.
  void EnglishHoldsEveryLabelOfTheTable() {
    // A freshly built table, separate from table_, shows its labels as constructed, untouched by
    // any load.
    TFrmInfo fresh;
    const auto english = aidmate::ReadLanguageFile(kEnglish);
    QVERIFY(english);
    const QList<QLabel*> labels =
        fresh.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // Only direct children count. The table must hold 82 labels, and each label's text must equal
    // the en.lng value of the same name. The file's FrmInfo keys must match the label names
    // exactly, with none extra.
    QCOMPARE(labels.size(), 82);
    QSet<QString> names;
    for (const QLabel* label : labels) {
      names.insert(label->objectName());
      QCOMPARE(english->Value("FrmInfo", label->objectName()), label->text());
    }
    QCOMPARE(KeysOf(*english, "FrmInfo"), names);
    // The first table stays the one FrmInfo() answers.
    QCOMPARE(FrmInfo(), table_);
  }

  // The tip dialog as built says what en.lng says, and follows a change.
  void TipDialogTakesTheLanguage() {
    TfrmExplain tip;
    // Registered as frmExplain so that the loads below reach it. Passing nullptr at the end
    // unregisters it before it is destroyed.
    g_AidmateDLL_AddForm("frmExplain", &tip);
    const auto english = aidmate::ReadLanguageFile(kEnglish);
    QVERIFY(english);
    // Each frmExplain key is matched by its kind. "Caption" is the window title, and a key ending
    // in ".hint" is the tooltip of the widget named without those five characters. Any other key
    // is a label's text or, failing that, a button's text.
    for (const auto& section : english->sections) {
      if (section.name != "frmExplain") continue;
      for (const auto& [key, caption] : section.captions) {
        if (key == "Caption") {
          QCOMPARE(tip.windowTitle(), caption);
        } else if (key.endsWith(".hint")) {
          QCOMPARE(tip.findChild<QWidget*>(key.chopped(5))->toolTip(), caption);
        } else if (auto* label = tip.findChild<QLabel*>(key)) {
          QCOMPARE(label->text(), caption);
        } else {
          auto* button = tip.findChild<QAbstractButton*>(key);
          QVERIFY2(button != nullptr, qPrintable(key));
          QCOMPARE(button->text(), caption);
        }
      }
    }
    // The caption label must show the same word as the title, both in English and after the German
    // load below.
    QCOMPARE(tip.findChild<QLabel*>("lblCaption")->text(),
             QStringLiteral("Hints"));

    QVERIFY(g_AidmateDLL_LoadLanguage(kGerman));
    QCOMPARE(tip.windowTitle(), QStringLiteral("Hinweise"));
    QCOMPARE(tip.findChild<QLabel*>("lblCaption")->text(),
             QStringLiteral("Hinweise"));
    QCOMPARE(tip.findChild<QAbstractButton*>("XCheckBox1")->text(),
             QString::fromUtf8("Diese Meldung künftig nicht mehr anzeigen"));
    QVERIFY(g_AidmateDLL_LoadLanguage(kEnglish));
    // After switching back to English, a long label must match exactly, including its typographic
    // apostrophe.
    QCOMPARE(tip.findChild<QLabel*>("Label2")->text(),
             QString::fromUtf8("This icon means the file hasn’t been "
                               "deleted, or the folder or any of its "
                               "subfolders do not contain deleted files, so "
                               "it is not necessary to look for deleted "
                               "files in such a folder. Files or folders "
                               "with such an icon cannot be checked."));
    g_AidmateDLL_AddForm("frmExplain", nullptr);
  }

  void AboutPageOffersTheLanguages() {
    QTemporaryDir program;
    // The temporary folder becomes the program folder. One extra file in its translations folder
    // must add a third language after the two built-in ones. Its name is taken from the file's
    // Language section, written as UTF-8.
    SetProgramFolder(program.path());
    QVERIFY(QDir(program.path()).mkdir("translations"));
    QFile extra(program.filePath("translations/fr.lng"));
    QVERIFY(extra.open(QIODevice::WriteOnly));
    extra.write(
        "[Language]\nName=Fran\xc3\xa7"
        "ais\n[FrmInfo]\nLabYes=Oui\n");
    extra.close();

    const QList<AidmateLanguage> languages = AidmateLanguages();
    QCOMPARE(languages.size(), 3);
    QCOMPARE(languages[0].name, QStringLiteral("English"));
    QCOMPARE(languages[1].name, QStringLiteral("Deutsch"));
    QCOMPARE(languages[2].name, QString::fromUtf8("Français"));
    QCOMPARE(languages[2].file, program.filePath("translations/fr.lng"));
  }

  // Installed, the language files lie in share/undelex/translations beside
  // bin/; the copies of the built-in ones there are not offered twice.
  void AboutPageOffersTheInstalledLanguages() {
    // With the program folder set to bin, language files are also read from
    // share/undelex/translations under the same prefix. The installed copy of de.lng is not listed
    // again. German keeps its resource path, and nl.lng becomes the third entry.
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath("bin"));
    QVERIFY(QDir(prefix.path()).mkpath("share/undelex/translations"));
    SetProgramFolder(prefix.filePath("bin"));
    const QString installed = prefix.filePath("share/undelex/translations");
    QVERIFY(QFile::copy(kGerman, installed + "/de.lng"));
    QFile extra(installed + "/nl.lng");
    QVERIFY(extra.open(QIODevice::WriteOnly));
    extra.write("[Language]\nName=Nederlands\n[FrmInfo]\nLabYes=Ja\n");
    extra.close();

    const QList<AidmateLanguage> languages = AidmateLanguages();
    QCOMPARE(languages.size(), 3);
    QCOMPARE(languages[1].file, kGerman);
    QCOMPARE(languages[2].name, QStringLiteral("Nederlands"));
    QCOMPARE(languages[2].file, installed + "/nl.lng");
  }

 private:
  // Both are created in initTestCase and deleted in cleanupTestCase, and every test shares them.
  TFrmInfo* table_ = nullptr;
  MainStandIn* main_ = nullptr;
};

CONSOLE_TEST_MAIN(TextTableTest)
#include "text_table_test.moc"
