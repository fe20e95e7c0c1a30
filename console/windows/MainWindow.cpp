// TfrmMain: creation, first show, the two start-up timers, the tabs, the
// language refresh and the exit prompt. The window chrome lives in
// MainWindowChrome.cpp, the scan start in MainWindowScan.cpp, the recovery
// start in MainWindowRecovery.cpp.
#include "console/windows/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "console/controls/LinkLabel.h"
#include "console/dialogs/ScanProgressDialog.h"
#include "console/lists/DriveList.h"
#include "console/pages/DrivePage.h"
#include "console/pages/ResultPage.h"
#include "console/pages/SearchPage.h"
#include "console/skin/Pictures.h"
#include "console/skin/SkinStyle.h"
#include "console/skin/SkinTable.h"
#include "console/support/ConsoleState.h"
#include "console/support/EngineFilter.h"
#include "console/support/TextTable.h"
#include "interfaces/aidmate.h"
#include "interfaces/rankwell.h"
#include "interfaces/undelcore.h"

namespace {

// Page area at creation: (24, 72), 659 × 421, anchored to all edges.
constexpr int kPageLeft = 24;
constexpr int kPageTop = 72;
// Distances from the page area to the right and bottom edges at design size. LayOut keeps them
// fixed, so the pages stretch with the window.
constexpr int kPageRightGap = TfrmMain::kDesignWidth - kPageLeft - 659;
constexpr int kPageBottomGap = TfrmMain::kDesignHeight - kPageTop - 421;

// The caption row's buttons, at their design places; all follow the right
// edge.
constexpr int kSkinButtonTop = 5;
constexpr QSize kSkinButtonSize(14, 12);
constexpr QSize kChromeButtonSize(25, 19);
constexpr int kTabTop = 35;
constexpr int kTabLeft = 12;
constexpr QSize kTabSize(120, 31);
// How far the About Us tab is pulled left over the Data Recovery tab. With the 120-pixel tab at x
// 12, the second starts at 12 + 120 - 13 = 119.
constexpr int kTabOverlap = 13;

// The updater beside the program; started only when it is there.
constexpr char kUpdaterName[] = "upkeeper";

// No button takes focus, so clicking the caption row or a tab leaves keyboard focus in the pages.
QPushButton* MakeButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QLabel* MakeHiddenText(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

// Frameless, so the caption row built below stands in for the system title bar.
TfrmMain::TfrmMain() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmMain"));
  // Closing does not delete the window; DestroyConsole owns that.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMouseTracking(true);

  // Program-wide state first: the pages read it while they are built.
  ConsoleState& state = TheConsoleState();
  state.saveSingle = false;
  state.scanRequested = -1;
  state.saveMode = 1;
  state.onlyDeleted = true;
  // Two list handles come from AddList here. closeEvent zeroes them after DeleteAll.
  state.folderList = AddList();
  state.searchList = AddList();
  state.folderRowCount = 0;
  state.searchRowCount = 0;

  CreateCaptionRow();
  CreatePages();

  g_AidmateDLL_FormStyle(this);
  // The design look is the Blue skin; a remembered skin restyles later.
  ApplySkinStyleSheet(this, SkinOfState(1).skinCode, SkinOfState(1).window);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(kDesignWidth, kDesignHeight);
  // Centred on the primary screen's available area. With no primary screen, the window keeps its
  // default place.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() -
         QPoint(kDesignWidth / 2, kDesignHeight / 2));
  }
  LayOut();
  // Starts on the Data Recovery tab, which also disables that tab's button.
  btnFunc1Click();

  // The scan starts from an empty filter; the filter dialog changes it.
  state.scanState = 0;
  state.scanStopped = false;
  state.saveState = 0;
  state.saveStopped = false;
  // -1 means no bound for each side of size, creation date and modification date. Each value is
  // then handed to the engine, so engine and console start alike.
  state.minFileSize = state.maxFileSize = -1;
  state.minCreated = state.maxCreated = -1;
  state.minModified = state.maxModified = -1;
  state.maskText.clear();
  SetEngineMasks(state.maskText);
  SetEngineLimit(SetMinFilesize, state.minFileSize);
  SetEngineLimit(SetMaxFilesize, state.maxFileSize);
  SetEngineLimit(SetMaxModifyfile, state.maxModified);
  SetEngineLimit(SetMinModifyfile, state.minModified);
  SetEngineLimit(SetMaxCreatefile, state.maxCreated);
  SetEngineLimit(SetMinCreatefile, state.minCreated);

  // Both timers are single-shot and start only on the first show: the updater check fires after
  // 500 ms and the drive refresh after 1000 ms.
  Timer1_ = new QTimer(this);
  Timer1_->setSingleShot(true);
  Timer1_->setInterval(500);
  connect(Timer1_, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
  timerFreeMem_ = new QTimer(this);
  timerFreeMem_->setSingleShot(true);
  timerFreeMem_->setInterval(1000);
  connect(timerFreeMem_, &QTimer::timeout, this, &TfrmMain::timerFreeMemTimer);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::CreateCaptionRow() {
  lblCaption_ = new QLabel(QStringLiteral("Corvane Data Recovery"), this);
  lblCaption_->setObjectName(QStringLiteral("lblCaption"));
  QFont bold = lblCaption_->font();
  bold.setBold(true);
  lblCaption_->setFont(bold);
  QPalette white = lblCaption_->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  lblCaption_->setPalette(white);
  lblCaption_->move(31, 8);
  lblCaption_->adjustSize();

  struct SkinButton {
    QPushButton** button;
    const char* name;
    int skinState;
    void (TfrmMain::*click)();
  };
  const SkinButton skinButtons[] = {
      {&btnSkinGreen_, "btnSkinGreen", 2, &TfrmMain::btnSkinGreenClick},
      {&btnSkinRed_, "btnSkinRed", 5, &TfrmMain::btnSkinRedClick},
      {&btnSkinYellow_, "btnSkinYellow", 4, &TfrmMain::btnSkinYellowClick},
      {&btnSkinBlue_, "btnSkinBlue", 1, &TfrmMain::btnSkinBlueClick},
      {&btnSkinBlack_, "btnSkinBlack", 3, &TfrmMain::btnSkinBlackClick},
  };
  for (const SkinButton& entry : skinButtons) {
    QPushButton* button = MakeButton(this, entry.name);
    const Skin& skin = SkinOfState(entry.skinState);
    button->setToolTip(QString::fromLatin1(skin.name));
    button->resize(kSkinButtonSize);
    // Routes the skin button's events through this window's eventFilter as well.
    button->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, entry.click);
    *entry.button = button;
  }

  struct ChromeButton {
    QPushButton** button;
    const char* name;
    const char* hint;
    QStyle::StandardPixmap picture;
    void (TfrmMain::*click)();
  };
  const ChromeButton chromeButtons[] = {
      {&btnMin_, "btnMin", "Minimize", QStyle::SP_TitleBarMinButton,
       &TfrmMain::btnMinClick},
      {&btnMax_, "btnMax", "Maximize", QStyle::SP_TitleBarMaxButton,
       &TfrmMain::btnMaxClick},
      {&btnRestore_, "btnRestore", "Restore", QStyle::SP_TitleBarNormalButton,
       &TfrmMain::btnRestoreClick},
      {&btnClose_, "btnClose", "Close", QStyle::SP_TitleBarCloseButton,
       &TfrmMain::btnCloseClick},
  };
  for (const ChromeButton& entry : chromeButtons) {
    QPushButton* button = MakeButton(this, entry.name);
    button->setToolTip(QString::fromLatin1(entry.hint));
    button->setIcon(style()->standardIcon(entry.picture));
    button->resize(kChromeButtonSize);
    connect(button, &QPushButton::clicked, this, entry.click);
    *entry.button = button;
  }
  // Only one of Maximize and Restore is visible at a time; LayOut gives Restore the Maximize
  // place.
  btnRestore_->hide();

  btnFunc1_ = MakeButton(this, "btnFunc1");
  btnFunc1_->setText(QStringLiteral("Data Recovery"));
  btnFunc3_ = MakeButton(this, "btnFunc3");
  btnFunc3_->setText(QStringLiteral("About Us"));
  for (QPushButton* tab : {btnFunc1_, btnFunc3_}) tab->resize(kTabSize);
  connect(btnFunc1_, &QPushButton::clicked, this, &TfrmMain::btnFunc1Click);
  connect(btnFunc3_, &QPushButton::clicked, this, &TfrmMain::btnFunc3Click);

  // The address as people say it: the home page's host name.
  const QUrl homePage(AidmateHomePage());
  // Shows only the home page's host, or the whole string when it has no host part, for example
  // when it is not a full URL.
  lblWebsiteURL_ = new LinkLabel(
      homePage.host().isEmpty() ? AidmateHomePage() : homePage.host(), this,
      QColor(Qt::white), false);
  lblWebsiteURL_->setObjectName(QStringLiteral("lblWebsiteURL"));
  lblWebsiteURL_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblWebsiteURL_->resize(123, 15);
  lblWebsiteURL_->SetOnClick([this] { lblWebsiteURLClick(); });
}

void TfrmMain::CreatePages() {
  panTexts_ = new QWidget(this);
  panTexts_->setObjectName(QStringLiteral("panTexts"));
  panTexts_->hide();
  // The three scan hints are hidden labels under an invisible panel. DrivePage receives them,
  // together with the Data Recovery tab.
  Label2_ = MakeHiddenText(
      panTexts_, "Label2",
      QStringLiteral("To get back deleted files, please first use Quick Scan, "
                     "which can find almost all deleted files quickly "
                     "(recommended)."));
  Label3_ = MakeHiddenText(
      panTexts_, "Label3",
      QStringLiteral(
          "If you cannot find the files you are interested in with Quick "
          "Scan, please use Full Scan. Full Scan can find all recoverable "
          "files on a drive (including those before the drive was "
          "formatted). However, Full Scan takes a rather long time."));
  Label4_ = MakeHiddenText(
      panTexts_, "Label4",
      QStringLiteral(
          "To get back the files originally on a drive after the drive has "
          "just been formatted, please select Unformatting Scan. "
          "Unformatting Scan skips the current file system and retrieves the "
          "original file and directory structure as much as possible to make "
          "it easier for you to look for lost files. (You are recommended to "
          "use this function right after format is complete.)"));

  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  panMain_ = new QWidget(this);
  panMain_->setObjectName(QStringLiteral("panMain"));
  // A plain QWidget paints its palette's Window colour only with auto-fill on, which gives the
  // pages their white background.
  panMain_->setAutoFillBackground(true);
  panMain_->setPalette(white);
  panAidmate_ = new QWidget(this);
  panAidmate_->setObjectName(QStringLiteral("panAidmate"));
  panAidmate_->setAutoFillBackground(true);
  panAidmate_->setPalette(white);

  // The three views of the "Data Recovery" page lie on top of each other;
  // the result page shows where neither of the others covers it.
  auto* views = new QGridLayout(panMain_);
  views->setContentsMargins(0, 0, 0, 0);
  resultPage_ = new ResultPage(panMain_);
  resultPage_->setObjectName(QStringLiteral("panResult"));
  drivePage_ = new DrivePage(panMain_, Label2_, Label3_, Label4_, btnFunc1_);
  searchPage_ = new SearchPage(panMain_, resultPage_);
  searchPage_->setAutoFillBackground(true);
  searchPage_->setPalette(white);
  searchPage_->hide();
  // All three views sit in cell 0,0 of one grid and share one rectangle. Stacking order decides
  // which one is seen, so the drive page is raised to start on top.
  views->addWidget(resultPage_, 0, 0);
  views->addWidget(drivePage_, 0, 0);
  views->addWidget(searchPage_, 0, 0);
  drivePage_->raise();

  connect(drivePage_->btnQuickscan(), &QPushButton::clicked, this,
          &TfrmMain::btnQuickscanClick);
  connect(drivePage_->btnFullscan(), &QPushButton::clicked, this,
          &TfrmMain::btnFullscanClick);
  connect(drivePage_->btnUnformat(), &QPushButton::clicked, this,
          &TfrmMain::btnUnformatClick);
  connect(resultPage_, &ResultPage::findRequested, this,
          &TfrmMain::btnSearchClick);
  connect(searchPage_, &SearchPage::findRequested, this,
          &TfrmMain::btnSearchClick);
  // RecoverFolder's argument tells which page asked: 2 for the search page, 1 for the result page.
  connect(searchPage_, &SearchPage::recoverRequested, this,
          [this] { RecoverFolder(2); });
  connect(resultPage_, &ResultPage::recoverRequested, this,
          [this] { RecoverFolder(1); });
  connect(resultPage_, &ResultPage::recoverOneRequested, this,
          &TfrmMain::MRestoreClick);
  // Going back brings the drive page to the top, then hides the search page and sends it below.
  connect(resultPage_, &ResultPage::backConfirmed, this, [this] {
    drivePage_->show();
    drivePage_->raise();
    searchPage_->hide();
    searchPage_->lower();
  });
}

void TfrmMain::LayOut() {
  const int w = width();
  const int h = height();
  // 0 at design width. A window 100 pixels wider moves every right-anchored control 100 pixels
  // right.
  const int right = w - kDesignWidth;  // shift of right-anchored controls
  const QPoint skinPlaces[] = {{525, kSkinButtonTop},
                               {540, kSkinButtonTop},
                               {555, kSkinButtonTop},
                               {570, kSkinButtonTop},
                               {585, kSkinButtonTop}};
  QPushButton* skins[] = {btnSkinGreen_, btnSkinRed_, btnSkinYellow_,
                          btnSkinBlue_, btnSkinBlack_};
  for (int i = 0; i < 5; ++i) skins[i]->move(skinPlaces[i] + QPoint(right, 0));
  btnMin_->move(602 + right, 1);
  btnMax_->move(627 + right, 1);
  // Restore shares the Maximize place, since only one of them shows.
  btnRestore_->move(btnMax_->pos());
  btnClose_->move(652 + right, 1);
  btnFunc1_->move(kTabLeft, kTabTop);
  btnFunc3_->move(btnFunc1_->x() + btnFunc1_->width() - kTabOverlap, kTabTop);
  // Right-aligned: a web address longer than the label's 123 pixels grows
  // to the left rather than losing its beginning.
  const int urlRight = 561 + 123 + right;
  // At least 123 pixels. Text 150 pixels wide gives a width of 152, and because the right edge
  // stays at urlRight, the label starts at urlRight - 152.
  const int urlWidth = std::max(
      123,
      lblWebsiteURL_->fontMetrics().horizontalAdvance(lblWebsiteURL_->text()) +
          2);
  lblWebsiteURL_->setGeometry(urlRight - urlWidth, 49, urlWidth, 15);
  // At design size this is exactly 659 × 421 at (24, 72). Every extra pixel of window goes to the
  // page area.
  const QRect pages(kPageLeft, kPageTop, w - kPageLeft - kPageRightGap,
                    h - kPageTop - kPageBottomGap);
  panMain_->setGeometry(pages);
  panAidmate_->setGeometry(pages);
}

void TfrmMain::btnFunc1Click() {
  // panMain and panAidmate share one rectangle, so showing one and hiding the other switches the
  // page. The current tab is raised over the overlap and disabled.
  panMain_->show();
  panAidmate_->hide();
  btnFunc1_->raise();
  btnFunc1_->setEnabled(false);
  btnFunc3_->setEnabled(true);
}

void TfrmMain::btnFunc3Click() {
  panAidmate_->show();
  panMain_->hide();
  btnFunc3_->raise();
  btnFunc3_->setEnabled(false);
  btnFunc1_->setEnabled(true);
}

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show starts the timers, sets the titles, shows the pictures and refreshes the
  // texts. Later shows, such as a restore from minimised, do nothing more.
  if (firstShowDone_) return;
  firstShowDone_ = true;
  Timer1_->start();
  timerFreeMem_->start();
  QGuiApplication::setApplicationDisplayName(lblCaption_->text());
  setWindowTitle(lblCaption_->text());
  drivePage_->ShowPictures();
  ShowCaptionPictures();
  // Runs on first show so the captions of the language loaded in CreateConsole reach the pages.
  WMCHANGELANGUAGE();
}

void TfrmMain::Timer1Timer() {
  Timer1_->stop();
  const QString folder = ProgramFolder();
  const QFileInfo updater(folder + QLatin1Char('/') +
                          QLatin1String(kUpdaterName));
  // No updater ships with the console; one placed beside it is started once.
  if (!updater.isFile() || !updater.isExecutable()) return;
  // Started detached, with -exe and the program folder as working directory, so the console
  // neither waits for it nor ends it.
  QProcess::startDetached(updater.filePath(), {QStringLiteral("-exe")}, folder);
}

void TfrmMain::timerFreeMemTimer() {
  timerFreeMem_->stop();
  // The drive list is filled a second after the first show instead of during construction.
  drivePage_->RefreshDriver();
}

void TfrmMain::SetDialogs(const MainWindowDialogs& dialogs) {
  // Meant to be called once, from CreateConsole. Another call would connect the scan dialog's
  // signals a second time.
  dialogs_ = dialogs;
  if (dialogs_.scan != nullptr) {
    connect(dialogs_.scan, &TFrmScanProgress::scanStopped, this,
            &TfrmMain::ShowScanStopped);
    connect(dialogs_.scan, &TFrmScanProgress::scanFinished, this,
            &TfrmMain::ShowScanResults);
  }
}

void TfrmMain::Initscan() {
  resultPage_->Initscan();
  searchPage_->Initscan();
}

void TfrmMain::WMCHANGELANGUAGE() {
  drivePage_->RefreshTexts();
  {
    // The override cursor is restored only after both pages have refreshed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    resultPage_->RefreshTexts();
    searchPage_->RefreshTexts();
    QApplication::restoreOverrideCursor();
  }
}

void TfrmMain::customEvent(QEvent* event) {
  // A language change arrives as a custom event of type kChangeLanguageEvent. Any other custom
  // event goes on to QWidget.
  if (event->type() == kChangeLanguageEvent) {
    WMCHANGELANGUAGE();
    return;
  }
  QWidget::customEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // closeConfirmed_ makes the prompt and teardown happen once. After a confirmed close, any
  // further close is accepted straight away.
  if (!closeConfirmed_) {
    const int answer = g_AidmateDLL_MessageBox(this, Caption("LabEndapp"),
                                               Caption("LabMessagetitle"),
                                               kMbYesNo | kMbIconQuestion);
    // Any answer but Yes keeps the window open.
    if (answer != kIdYes) {
      event->ignore();
      return;
    }
    closeConfirmed_ = true;
    ConsoleState& state = TheConsoleState();
    DriveList* drives = drivePage_->driveList();
    // The views are disabled and cleared first, then DeleteAll runs, then the stored list handles
    // are zeroed.
    drives->setEnabled(false);
    resultPage_->setEnabled(false);
    drives->clear();
    resultPage_->ClearResults();
    state.searchRowCount = 0;
    searchPage_->ClearView();
    DeleteAll();
    // The handles are gone with their lists.
    state.folderList = 0;
    state.searchList = 0;
  }
  event->accept();
}
