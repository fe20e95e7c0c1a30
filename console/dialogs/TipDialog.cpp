/*
 * Builds the tip dialog by hand inside BandedDialog's frame. A white panel holds a bold title, the
 * cannot-tick state icon, the wrapped tip, the "do not show" check box and OK. The check box
 * mirrors the first-run flag: each show reads the flag with signals blocked, and each toggle
 * writes it at once.
 */
#include "console/dialogs/TipDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "console/skin/Pictures.h"
#include "console/skin/SkinTable.h"
#include "console/support/ConsoleHelpers.h"
#include "console/support/FirstRun.h"
#include "interfaces/aidmate.h"

namespace {

constexpr int kWidth = 431;
constexpr int kHeight = 201;
constexpr int kTipWidth = 347;
// State 4 is the "cannot be ticked" picture in TfrmResource's tick pictures.
constexpr int kCannotTickState = 4;

void SetBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  // Without auto-fill the palette's Window colour is never painted behind the widget.
  widget->setAutoFillBackground(true);
}

}  // namespace

TfrmExplain::TfrmExplain(QWidget* parent)
    : BandedDialog(parent, QStringLiteral("frmExplain"), QSize(kWidth, kHeight),
                   QStringLiteral("Hints"), QStringLiteral("Hints")) {
  Panel1_ = new QWidget(this);
  Panel1_->setObjectName(QStringLiteral("Panel1"));
  // The panel fills the dialog inside its edges and below the title band.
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
  // Before start-up makes the resource window, FrmResource is null and the icon stays empty.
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
  // OK sits 16 px in from the panel's right edge, 93 px wide.
  Button1_->setGeometry(Panel1_->width() - 16 - 93, 134, 93, 33);
  Button1_->setDefault(true);

  connect(XCheckBox1_, &QCheckBox::toggled, this,
          [this](bool) { XCheckBox1Click(); });
  connect(Button1_, &QPushButton::clicked, this, &QDialog::accept);

  g_AidmateDLL_FormStyle(this);
  ChangeSkin(0, SkinOfState(1).window);
}

void TfrmExplain::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Showing the stored choice changes nothing: nothing is written.
  const QSignalBlocker quiet(XCheckBox1_);
  // The box is ticked when the stored first-run flag is false.
  XCheckBox1_->setChecked(!ReadFirstRun());
  // The dialog is placed over the main window on every show, not only the first.
  SetchildPos();
}

void TfrmExplain::SetchildPos() { PlaceOverMain(this); }

void TfrmExplain::XCheckBox1Click() {
  // Written at once, before OK: "do not show" ticked means no first run.
  WriteFirstRun(!XCheckBox1_->isChecked());
}
