// TfrmMain's window chrome: resize zones, moving, maximize and restore to
// the screen's work area, minimize, close, the skins with their buttons'
// hints, the web-address label and the painted frame.
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "console/controls/LinkLabel.h"
#include "console/dialogs/FilterDialog.h"
#include "console/dialogs/RecoveryProgressDialog.h"
#include "console/dialogs/ScanProgressDialog.h"
#include "console/dialogs/TipDialog.h"
#include "console/lists/DriveList.h"
#include "console/pages/DrivePage.h"
#include "console/skin/Pictures.h"
#include "console/skin/SkinStyle.h"
#include "console/skin/SkinTable.h"
#include "console/support/ConsoleState.h"
#include "console/support/HintDelay.h"
#include "console/windows/MainWindow.h"
#include "interfaces/aidmate.h"

namespace {

constexpr int kCornerSize = 8;
constexpr int kEdgeSize = 8;
constexpr int kTopEdgeSize = 3;  // the caption row starts right below it

const QColor kContentLineColour(102, 102, 102);
constexpr int kHeaderWidth = 230;  // the header picture's width
// Hints wait this long once the pointer has left a skin button.
constexpr int kHintDelayMs = 800;

Qt::CursorShape CursorOfZone(HitZone zone) {
  switch (zone) {
    case HitZone::kTopLeft:
    case HitZone::kBottomRight:
      return Qt::SizeFDiagCursor;
    case HitZone::kTopRight:
    case HitZone::kBottomLeft:
      return Qt::SizeBDiagCursor;
    case HitZone::kTop:
    case HitZone::kBottom:
      return Qt::SizeVerCursor;
    case HitZone::kLeft:
    case HitZone::kRight:
      return Qt::SizeHorCursor;
    case HitZone::kNone:
      break;
  }
  return Qt::ArrowCursor;
}

}  // namespace

HitZone WMNCHitTest(QPoint clientPos, QSize clientSize, bool isNormalSize) {
  if (!isNormalSize) return HitZone::kNone;
  const int w = clientSize.width();
  const int h = clientSize.height();
  struct Zone {
    QRect rect;  // [left, top, right, bottom)
    HitZone zone;
  };
  auto span = [](int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
  };
  const Zone zones[] = {
      {span(0, 0, kCornerSize, kCornerSize), HitZone::kTopLeft},
      {span(w - kCornerSize, h - kCornerSize, w, h), HitZone::kBottomRight},
      {span(w - kCornerSize, 0, w, kCornerSize), HitZone::kTopRight},
      {span(0, h - kCornerSize, kCornerSize, h), HitZone::kBottomLeft},
      {span(kCornerSize, 0, w - kCornerSize, kTopEdgeSize), HitZone::kTop},
      {span(0, kCornerSize, kEdgeSize, h - kCornerSize), HitZone::kLeft},
      {span(w - kEdgeSize, kCornerSize, w, h - kCornerSize), HitZone::kRight},
      {span(kCornerSize, h - kEdgeSize, w - kCornerSize, h), HitZone::kBottom},
  };
  for (const Zone& zone : zones) {
    if (zone.rect.contains(clientPos)) return zone.zone;
  }
  return HitZone::kNone;
}

Qt::Edges EdgesOfZone(HitZone zone) {
  switch (zone) {
    case HitZone::kTopLeft:
      return Qt::TopEdge | Qt::LeftEdge;
    case HitZone::kBottomRight:
      return Qt::BottomEdge | Qt::RightEdge;
    case HitZone::kTopRight:
      return Qt::TopEdge | Qt::RightEdge;
    case HitZone::kBottomLeft:
      return Qt::BottomEdge | Qt::LeftEdge;
    case HitZone::kTop:
      return Qt::TopEdge;
    case HitZone::kLeft:
      return Qt::LeftEdge;
    case HitZone::kRight:
      return Qt::RightEdge;
    case HitZone::kBottom:
      return Qt::BottomEdge;
    case HitZone::kNone:
      break;
  }
  return {};
}

void TfrmMain::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const HitZone zone =
      WMNCHitTest(event->position().toPoint(), size(), isNormalSize_);
  QWindow* handle = windowHandle();
  if (zone != HitZone::kNone) {
    if (handle != nullptr) handle->startSystemResize(EdgesOfZone(zone));
  } else if (isNormalSize_ && handle != nullptr &&
             IsMoveHandle(event->position().toPoint())) {
    handle->startSystemMove();
  }
  event->accept();
}

void TfrmMain::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::NoButton) {
    setCursor(CursorOfZone(
        WMNCHitTest(event->position().toPoint(), size(), isNormalSize_)));
  }
  QWidget::mouseMoveEvent(event);
}

bool TfrmMain::IsMoveHandle(QPoint clientPos) const {
  // The background and the caption label; presses that reach the window
  // from its pages (a label, the page's white) do not move it.
  const QWidget* under = childAt(clientPos);
  return under == nullptr || under == static_cast<const QWidget*>(lblCaption_);
}

void TfrmMain::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton ||
      !IsMoveHandle(event->position().toPoint())) {
    return;
  }
  if (btnMax_->isVisible()) {
    btnMaxClick();
  } else if (btnRestore_->isVisible()) {
    btnRestoreClick();
  }
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
  g_AidmateDLL_FormStyle(this);
  g_AidmateDLL_ChangeSize();
  update();
}

void TfrmMain::btnMinClick() { showMinimized(); }

void TfrmMain::btnMaxClick() {
  normalBounds_ = geometry();
  QScreen* screen = this->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // Two pixels beyond the work area at the left, right and top hide the
  // window's own border there; the bottom stays one pixel short of the
  // work area's end so that a panel at the bottom can still be reached.
  setGeometry(
      QRect(area.x() - 2, area.y() - 2, area.width() + 4, area.height() + 1));
  btnMax_->hide();
  btnRestore_->show();
  isNormalSize_ = false;
  setCursor(Qt::ArrowCursor);
}

void TfrmMain::btnRestoreClick() {
  setGeometry(normalBounds_);
  btnMax_->show();
  btnRestore_->hide();
  isNormalSize_ = true;
}

void TfrmMain::btnCloseClick() { close(); }

void TfrmMain::btnSkinBlueClick() { SkinButtonClick(1); }
void TfrmMain::btnSkinGreenClick() { SkinButtonClick(2); }
void TfrmMain::btnSkinBlackClick() { SkinButtonClick(3); }
void TfrmMain::btnSkinYellowClick() { SkinButtonClick(4); }
void TfrmMain::btnSkinRedClick() { SkinButtonClick(5); }

void TfrmMain::SkinButtonClick(int skinState) {
  ConsoleState& state = TheConsoleState();
  if (state.skinState == skinState) return;
  state.skinState = static_cast<uint8_t>(skinState);
  const Skin& skin = SkinOfState(skinState);
  ChangeSkin(skin.skinCode, skin.window);
}

void TfrmMain::btnSkinGreenMouseEnter() { SetHintDelay(0); }
void TfrmMain::btnSkinGreenMouseLeave() { SetHintDelay(kHintDelayMs); }

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  const bool skinButton = watched == btnSkinGreen_ || watched == btnSkinRed_ ||
                          watched == btnSkinYellow_ ||
                          watched == btnSkinBlue_ || watched == btnSkinBlack_;
  if (skinButton && event->type() == QEvent::Enter) btnSkinGreenMouseEnter();
  if (skinButton && event->type() == QEvent::Leave) btnSkinGreenMouseLeave();
  return QWidget::eventFilter(watched, event);
}

void TfrmMain::ChangeSkin(int skinCode, const QColor& windowColour) {
  // The background, the picture buttons (in the colour set of the code),
  // the scan buttons' captions (accent) and the lists, trees, band, scroll
  // bars and menu (in the style of the code) are one style sheet.
  ApplySkinStyleSheet(this, skinCode, windowColour);
  g_AidmateDLL_SetSkin(skinCode);
  const QColor accent = SkinOfCode(skinCode).accent;
  for (const char* link : {"LwvclUrllabel1", "lnkOpenImage"}) {
    // LinkLabel has no meta-object of its own: find the label, then ask.
    if (auto* label = dynamic_cast<LinkLabel*>(
            drivePage_->findChild<QLabel*>(QString::fromLatin1(link)))) {
      label->SetColour(accent);
    }
  }
  update();
  if (dialogs_.filter != nullptr) {
    dialogs_.filter->ChangeSkin(skinCode, windowColour);
  }
  if (dialogs_.tip != nullptr) dialogs_.tip->ChangeSkin(skinCode, windowColour);
  if (dialogs_.scan != nullptr) {
    dialogs_.scan->ChangeSkin(skinCode, windowColour);
  }
  if (dialogs_.recovery != nullptr) {
    dialogs_.recovery->ChangeSkin(skinCode, windowColour);
  }
}

void TfrmMain::lblWebsiteURLClick() { g_AidmateDLL_VisitHomePage(); }

void TfrmMain::ShowCaptionPictures() {
  const TfrmResource* resource = FrmResource();
  if (resource == nullptr) return;
  btnMin_->setIcon(resource->CaptionIcon('N'));
  btnMax_->setIcon(resource->CaptionIcon('X'));
  btnRestore_->setIcon(resource->CaptionIcon('R'));
  btnClose_->setIcon(resource->CaptionIcon('C'));
}

void TfrmMain::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  const int w = width();
  const int h = height();
  // The frame and the header picture of the active skin (Blue unless
  // skinState names another), then the white content area over them.
  const int skinState = TheConsoleState().skinState;
  DrawSkinFrame(painter, rect(), skinState);
  if (const TfrmResource* resource = FrmResource()) {
    painter.drawPixmap(w - kHeaderWidth, 0, resource->HeaderPicture(skinState));
  }
  // The white content area below the tabs and its strip at the bottom.
  painter.fillRect(QRect(QPoint(14, 65), QPoint(w - 14 - 1, h - 38 - 1)),
                   Qt::white);
  painter.fillRect(QRect(QPoint(20, h - 38), QPoint(w - 20 - 1, h - 32 - 1)),
                   Qt::white);
  painter.setPen(kContentLineColour);
  painter.drawLine(14, 65, w - 14 - 1, 65);
  painter.drawLine(14, 65, 14, h - 38 - 1);
}
