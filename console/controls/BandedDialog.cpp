/*
 * Builds the frameless modal dialogs that draw a skin frame around themselves. The constructor
 * places the bold caption and the Close button in the frame's top band. ChangeSkin stores the skin
 * state that paintEvent uses and applies the style sheet. paintEvent draws the subclass's interior
 * before the frame, so the frame always lies on top. A left press moves the window through the
 * platform's system move where one exists; otherwise the three mouse handlers carry out a manual
 * drag.
 */
#include "console/controls/BandedDialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include "console/skin/Pictures.h"
#include "console/skin/SkinStyle.h"
#include "console/skin/SkinTable.h"
#include "interfaces/aidmate.h"

namespace {

constexpr int kCaptionPixelSize = 11;
constexpr QPoint kCaptionAt(8, 0);
constexpr int kCaptionWidth = 300;
// Close sits in the band, kCloseFromRight pixels left of the window's right
// side.
constexpr int kCloseFromRight = 20;
constexpr QSize kCloseSize(18, 13);
constexpr int kCloseTop = 1;

}  // namespace

QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

QPushButton* NamedButton(const char* name, const QString& text,
                         QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

BandedDialog::BandedDialog(QWidget* parent, const QString& objectName,
                           const QSize& size, const QString& title,
                           const QString& bandCaption)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(objectName);
  setWindowTitle(title);
  setFixedSize(size);
  setModal(true);

  lblCaption_ = NamedLabel("lblCaption", bandCaption, this);
  lblCaption_->setGeometry(kCaptionAt.x(), kCaptionAt.y(), kCaptionWidth,
                           kBand);
  QFont captionFont = lblCaption_->font();
  captionFont.setBold(true);
  captionFont.setPixelSize(kCaptionPixelSize);
  lblCaption_->setFont(captionFont);
  QPalette captionPalette = lblCaption_->palette();
  captionPalette.setColor(QPalette::WindowText, Qt::white);
  lblCaption_->setPalette(captionPalette);

  // A picture button in the band: a multiplication sign, no words.
  btnClose_ = NamedButton("btnClose", QString(QChar(0x00D7)), this);
  btnClose_->setToolTip(QStringLiteral("Close"));
  // With the 413-pixel filter dialog, 413 - 5 - 20 = 388, so the 18-pixel button ends at 406,
  // inside the 5-pixel right edge that begins at 408.
  btnClose_->setGeometry(size.width() - kEdge - kCloseFromRight, kCloseTop,
                         kCloseSize.width(), kCloseSize.height());
  // Without focus, a click on Close leaves keyboard focus in whichever field held it.
  btnClose_->setFocusPolicy(Qt::NoFocus);
  // Close rejects, just as Cancel and Escape do, so callers see no difference between them.
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
}

void BandedDialog::ChangeSkin(int skinCode, const QColor& windowColour) {
  // The state is kept here because paintEvent needs it on every repaint, long after this call
  // returns.
  skinState_ = SkinOfCode(skinCode).skinState;
  ApplySkinStyleSheet(this, skinCode, windowColour);
  update();
}

void BandedDialog::PaintInside(QPainter& /*painter*/, int /*skinState*/) {}

void BandedDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  PaintInside(painter, skinState_);
  DrawSkinFrame(painter, rect(), skinState_);
}

void BandedDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Style is applied again because the size has changed; update repaints the frame at the new
  // size.
  g_AidmateDLL_FormStyle(this);
  update();
}

void BandedDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QDialog::mousePressEvent(event);
    return;
  }
  QWindow* window = windowHandle();
  // startSystemMove returns false where the platform cannot move the window; only then does the
  // manual drag begin.
  if (window != nullptr && window->startSystemMove()) return;
  // Platforms without a system move (offscreen, some X11 setups) are
  // dragged by hand.
  dragging_ = true;
  // This is the pointer's offset from the window's top-left corner. With the pointer at (500,300)
  // and the frame at (450,280), the offset is (50,20); a later pointer at (600,350) moves the
  // window to (550,330).
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void BandedDialog::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QDialog::mouseMoveEvent(event);
    return;
  }
  // This runs only while a manual drag is active, so ordinary moves over the dialog still reach
  // QDialog.
  move(event->globalPosition().toPoint() - dragOffset_);
}

void BandedDialog::mouseReleaseEvent(QMouseEvent* event) {
  // Any button release ends a manual drag, so a stray drag can never outlive the press that
  // started it.
  dragging_ = false;
  QDialog::mouseReleaseEvent(event);
}
