/*
 * Builds the tip dialog at fixed pixel positions: a caption band with a close button above a white
 * inner panel that holds the tip, an icon, the "do not show" check box and OK. Each time the
 * dialog shows, the check box is loaded from the first-run flag with its signals blocked, and each
 * later toggle writes the flag back at once. ChangeSkin stores the skin state that paintEvent uses
 * to draw the frame. The dialog can be dragged by its background, and it tracks the drag by hand
 * where the platform cannot move the window itself.
 */
#include "console/UnitExplain.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include "console/FirstRun.h"
#include "console/PublicFunc.h"
#include "console/SkinStyle.h"
#include "console/SkinTable.h"
#include "console/frmRes.h"
#include "interfaces/aidmate.h"

namespace {

constexpr int kWidth = 431;
constexpr int kHeight = 201;
// Children are placed inside these margins; the dialog paints its frame over them.
constexpr int kBand = 15;  // the frame's top band
constexpr int kEdge = 5;   // the frame's other edges
constexpr int kTipWidth = 347;
// The state index whose icon stands beside the tip.
constexpr int kCannotTickState = 4;

QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

void SetBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace

TfrmExplain::TfrmExplain(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmExplain"));
  setWindowTitle(QStringLiteral("Hints"));
  setFixedSize(kWidth, kHeight);
  setModal(true);

  lblCaption_ = NamedLabel("lblCaption", QStringLiteral("Hints"), this);
  lblCaption_->setGeometry(8, 0, 300, kBand);
  QFont captionFont = lblCaption_->font();
  captionFont.setBold(true);
  captionFont.setPixelSize(11);
  lblCaption_->setFont(captionFont);
  QPalette captionPalette = lblCaption_->palette();
  captionPalette.setColor(QPalette::WindowText, Qt::white);
  lblCaption_->setPalette(captionPalette);

  // A picture button in the band: a multiplication sign, no words.
  btnClose_ = new QPushButton(QString(QChar(0x00D7)), this);
  btnClose_->setObjectName(QStringLiteral("btnClose"));
  btnClose_->setToolTip(QStringLiteral("Close"));
  // 431 - 5 - 20 = 406, so the 18-pixel button ends at 424, just inside the right edge.
  btnClose_->setGeometry(kWidth - kEdge - 20, 1, 18, 13);
  btnClose_->setFocusPolicy(Qt::NoFocus);

  Panel1_ = new QWidget(this);
  Panel1_->setObjectName(QStringLiteral("Panel1"));
  // The panel fills the frame's inside: 431 - 2*5 = 421 wide and 201 - 15 - 5 = 181 high, starting
  // at (5, 15).
  Panel1_->setGeometry(kEdge, kBand, kWidth - 2 * kEdge,
                       kHeight - kBand - kEdge);
  SetBackground(Panel1_, Qt::white);

  QLabel* tipTitle = NamedLabel("Label1", QStringLiteral("Tip:"), Panel1_);
  QFont bold = tipTitle->font();
  bold.setBold(true);
  tipTitle->setFont(bold);
  tipTitle->setGeometry(16, 10, 200, 18);

  QLabel* icon = NamedLabel("Image1", QString(), Panel1_);
  icon->setGeometry(20, 38, 12, 12);
  // With no resource form, the icon label stays empty.
  if (const TfrmResource* resource = FrmResource()) {
    icon->setPixmap(resource->StateIcon(kCannotTickState).pixmap(12, 12));
  }

  QLabel* tip = NamedLabel(
      "Label2",
      QString::fromUtf8(
          "This icon means the file hasn’t been deleted, or the folder or any "
          "of its subfolders do not contain deleted files, so it is not "
          "necessary to look for deleted files in such a folder. Files or "
          "folders with such an icon cannot be checked."),
      Panel1_);
  tip->setWordWrap(true);
  tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  tip->setGeometry(44, 34, kTipWidth, 96);

  XCheckBox1_ = new QCheckBox(
      QStringLiteral("Do not show this message in future"), Panel1_);
  XCheckBox1_->setObjectName(QStringLiteral("XCheckBox1"));
  XCheckBox1_->setGeometry(16, 140, 260, 20);

  Button1_ = new QPushButton(QStringLiteral("OK"), Panel1_);
  Button1_->setObjectName(QStringLiteral("Button1"));
  // Right-aligned in the 421-pixel panel: 421 - 16 - 93 = 312.
  Button1_->setGeometry(Panel1_->width() - 16 - 93, 134, 93, 33);
  Button1_->setDefault(true);

  // toggled also fires for keyboard changes; showEvent blocks it while loading the stored value,
  // so only the user's changes are written.
  connect(XCheckBox1_, &QCheckBox::toggled, this,
          [this](bool) { XCheckBox1Click(); });
  connect(Button1_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);

  // Starts frameless with skin code 0 and state 1's window colour, so the dialog has a look before
  // any ChangeSkin call from outside.
  g_AidmateDLL_FormStyle(this);
  ChangeSkin(0, SkinOfState(1).window);
}

void TfrmExplain::ChangeSkin(int skinCode, const QColor& windowColour) {
  // Kept for paintEvent, which draws the frame for this state.
  skinState_ = SkinOfCode(skinCode).skinState;
  // The background, the buttons of the code and the light inner panel.
  ApplySkinStyleSheet(this, skinCode, windowColour);
  update();
}

void TfrmExplain::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Showing the stored choice changes nothing: nothing is written.
  const QSignalBlocker quiet(XCheckBox1_);
  // Ticked means no first run: the reverse of the stored flag, the same mapping XCheckBox1Click
  // writes.
  XCheckBox1_->setChecked(!ReadFirstRun());
  SetchildPos();
}

void TfrmExplain::SetchildPos() { PlaceOverMain(this); }

void TfrmExplain::XCheckBox1Click() {
  // Written at once, before OK: "do not show" ticked means no first run.
  WriteFirstRun(!XCheckBox1_->isChecked());
}

void TfrmExplain::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  DrawSkinFrame(painter, rect(), skinState_);
}

void TfrmExplain::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // After the first styling only the frameless check runs again, so a resize does not reset a skin
  // that has been applied.
  g_AidmateDLL_FormStyle(this);
  update();
}

void TfrmExplain::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QDialog::mousePressEvent(event);
    return;
  }
  QWindow* window = windowHandle();
  // When the system move starts, dragging_ stays false and the move events go to QDialog.
  if (window != nullptr && window->startSystemMove()) return;
  // Platforms without a system move (offscreen, some X11 setups) are
  // dragged by hand.
  dragging_ = true;
  // Offset from the frame's corner to the pointer: with the frame at (100, 100) and a press at
  // (150, 108), the offset is (50, 8); a move to (300, 200) then puts the window at (250, 192).
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TfrmExplain::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QDialog::mouseMoveEvent(event);
    return;
  }
  move(event->globalPosition().toPoint() - dragOffset_);
}

void TfrmExplain::mouseReleaseEvent(QMouseEvent* event) {
  // Ends either kind of drag.
  dragging_ = false;
  QDialog::mouseReleaseEvent(event);
}
