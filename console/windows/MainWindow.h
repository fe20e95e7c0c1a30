// The main window (TfrmMain): a borderless window that draws its own
// caption row, moves and resizes itself through the window system, and
// holds the "Data Recovery" page (drive page, result page, search page) and
// the "About Us" page.
#ifndef UNDELEX_CONSOLE_WINDOWS_MAINWINDOW_H_
#define UNDELEX_CONSOLE_WINDOWS_MAINWINDOW_H_

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

class DrivePage;
class TFrmRecoveryProgress;
class TFrmScanProgress;
class TfrmExplain;
class TfrmFindfile;
class LinkLabel;
class QLabel;
class QPushButton;
class QTimer;
class ResultPage;
class SearchPage;

// Where a point of the borderless window lies for resizing: one of the
// eight edge zones, or none (the window's own answer: move, or a control).
enum class HitZone {
  kNone,
  kTopLeft,
  kBottomRight,
  kTopRight,
  kBottomLeft,
  kTop,
  kLeft,
  kRight,
  kBottom,
};

// The resize zone of `clientPos` in a window of `clientSize`: 8-pixel
// corners and edges, a top edge only 3 pixels high, tested in the order of
// the HitZone list; always none while the window is maximized.
HitZone WMNCHitTest(QPoint clientPos, QSize clientSize, bool isNormalSize);
// The window edges a zone resizes.
Qt::Edges EdgesOfZone(HitZone zone);

// The dialogs the main window opens; they are its children.
struct MainWindowDialogs {
  TFrmScanProgress* scan = nullptr;
  TFrmRecoveryProgress* recovery = nullptr;
  TfrmFindfile* filter = nullptr;
  TfrmExplain* tip = nullptr;
};

class TfrmMain : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 700;
  static constexpr int kDesignHeight = 527;
  static constexpr int kMinimumWidth = 700;
  static constexpr int kMinimumHeight = 524;

  // FormCreate: builds the window, makes the two sorted lists and hands the
  // empty filter to the engine.
  TfrmMain();
  ~TfrmMain() override;

  // Hands the window its dialogs, made after it; the scan dialog's end
  // then reaches ShowScanStopped or ShowScanResults.
  void SetDialogs(const MainWindowDialogs& dialogs);
  const MainWindowDialogs& dialogs() const { return dialogs_; }

  DrivePage* drivePage() const { return drivePage_; }
  ResultPage* resultPage() const { return resultPage_; }
  SearchPage* searchPage() const { return searchPage_; }
  QWidget* panMain() const { return panMain_; }
  QWidget* panAidmate() const { return panAidmate_; }
  bool isNormalSize() const { return isNormalSize_; }
  QRect normalBounds() const { return normalBounds_; }

  // Window chrome.
  void btnMinClick();
  void btnMaxClick();
  void btnRestoreClick();
  void btnCloseClick();
  void btnFunc1Click();
  void btnFunc3Click();

  // Skins: the buttons' click handlers and the restyling they call.
  void btnSkinBlueClick();
  void btnSkinGreenClick();
  void btnSkinBlackClick();
  void btnSkinYellowClick();
  void btnSkinRedClick();
  // The pointer on any skin button: its hint shows at once; off it: hints
  // wait 800 ms again.
  void btnSkinGreenMouseEnter();
  void btnSkinGreenMouseLeave();
  // Dresses the main window and its pages in the skin of `skinCode` with
  // `windowColour` behind them, remembers the skin through the helper layer
  // and restyles the four dialogs.
  void ChangeSkin(int skinCode, const QColor& windowColour);
  // The web-address label: opens the maker's home page.
  void lblWebsiteURLClick();

  // Before a scan dialog opens: both lists empty, the search page hidden
  // and behind, Find and Recover disabled.
  void Initscan();
  // The language refresh: hints, column captions, the drive page's title
  // and description, the folder list's words.
  void WMCHANGELANGUAGE();
  // The delayed start-up work of the two timers.
  void Timer1Timer();
  void timerFreeMemTimer();

  // The drive page's scan buttons and the scan start.
  void btnQuickscanClick();
  void btnFullscanClick();
  void btnUnformatClick();
  void StartScan(bool deep, bool unformat);
  // The end of a scan, from the scan dialog: after Stop the results go and
  // the drive page stays; otherwise the result page shows the tree.
  void ShowScanStopped();
  void ShowScanResults();

  // "Find" of the result page and of the search page: the filter dialog,
  // shown modally; its OK fills the search page.
  void btnSearchClick();

  // Recovery: "Recover" of the result page (mode 1, the tree's ticks) and of
  // the search page (mode 2, the search list's ticks), and "Recover This
  // One" of the context menu (ConsoleState's menuNode).
  void RecoverFolder(int mode);
  void MRestoreClick();
  // The same from the step after the folder dialog, with `target` as its
  // answer (empty: cancelled).
  void RecoverFolderInto(int mode, const QString& target);
  void MRestoreInto(const QString& target);

 protected:
  void showEvent(QShowEvent* event) override;         // FormShow
  void closeEvent(QCloseEvent* event) override;       // FormCloseQuery
  void resizeEvent(QResizeEvent* event) override;     // FormResize
  void mousePressEvent(QMouseEvent* event) override;  // FormMouseDown
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;  // FormDblClick
  void paintEvent(QPaintEvent* event) override;             // FormPaint
  void customEvent(QEvent* event) override;  // the language change
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateCaptionRow();
  void CreatePages();
  void LayOut();
  void SkinButtonClick(int skinState);
  // The caption buttons' glyphs come from the resource window, made after
  // this one.
  void ShowCaptionPictures();
  // Whether a press at `clientPos` may move the window.
  bool IsMoveHandle(QPoint clientPos) const;
  void ScanButtonClick(const char* prompt, bool deep, bool unformat);
  void ReportScanEnd();

  QLabel* lblCaption_;
  QPushButton* btnSkinGreen_;
  QPushButton* btnSkinRed_;
  QPushButton* btnSkinYellow_;
  QPushButton* btnSkinBlue_;
  QPushButton* btnSkinBlack_;
  QPushButton* btnMin_;
  QPushButton* btnMax_;
  QPushButton* btnRestore_;
  QPushButton* btnClose_;
  QPushButton* btnFunc1_;
  QPushButton* btnFunc3_;
  LinkLabel* lblWebsiteURL_;
  QWidget* panMain_;
  QWidget* panAidmate_;
  DrivePage* drivePage_;
  ResultPage* resultPage_;
  SearchPage* searchPage_;
  MainWindowDialogs dialogs_;
  // The never-shown panel with the explanations of the three scans, kept as
  // labels of this window so that a language change renames them.
  QWidget* panTexts_;
  QLabel* Label2_;
  QLabel* Label3_;
  QLabel* Label4_;
  QTimer* Timer1_;
  QTimer* timerFreeMem_;

  bool isNormalSize_ = true;
  QRect normalBounds_;
  bool firstShowDone_ = false;
  bool closeConfirmed_ = false;
};

#endif  // UNDELEX_CONSOLE_WINDOWS_MAINWINDOW_H_
