// The console's prompts and messages: a modal QMessageBox whose buttons and
// icon follow the standard message-box flags.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include "console/support/TextTable.h"
#include "interfaces/aidmate.h"

namespace {

constexpr int kButtonMask = 0x0F;
constexpr int kIconMask = 0xF0;
// Button sets of the standard flags beyond the two the console uses.
constexpr int kMbOkCancel = 1;
constexpr int kMbYesNoCancel = 3;

QMessageBox::Icon IconOfFlags(int flags) {
  switch (flags & kIconMask) {
    case kMbIconError:
      return QMessageBox::Critical;
    case kMbIconQuestion:
      return QMessageBox::Question;
    case kMbIconWarning:
      return QMessageBox::Warning;
    case kMbIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// The button's word from the text table, so that a language change renames
// the buttons too; Qt's own word while there is no table.
void AddButton(QMessageBox& box, QMessageBox::StandardButton button,
               const char* label) {
  QAbstractButton* added = box.addButton(button);
  const QString word = Caption(label);
  if (!word.isEmpty()) added->setText(word);
}

int AnswerOf(QAbstractButton* clicked, const QMessageBox& box) {
  switch (box.standardButton(clicked)) {
    case QMessageBox::Yes:
      return kIdYes;
    case QMessageBox::No:
      return kIdNo;
    case QMessageBox::Cancel:
      return kIdCancel;
    default:
      return kIdOk;
  }
}

}  // namespace

int g_AidmateDLL_MessageBox(QWidget* owner, const QString& text,
                            const QString& title, int flags) {
  QMessageBox box(owner);
  box.setWindowTitle(title);
  box.setText(WithLineBreaks(text));
  box.setTextFormat(Qt::PlainText);
  box.setIcon(IconOfFlags(flags));
  switch (flags & kButtonMask) {
    case kMbYesNo:
      AddButton(box, QMessageBox::Yes, "LabYes");
      AddButton(box, QMessageBox::No, "LabNo");
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);
      break;
    case kMbYesNoCancel:
      AddButton(box, QMessageBox::Yes, "LabYes");
      AddButton(box, QMessageBox::No, "LabNo");
      AddButton(box, QMessageBox::Cancel, "LabCancel");
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case kMbOkCancel:
      AddButton(box, QMessageBox::Ok, "LabOk");
      AddButton(box, QMessageBox::Cancel, "LabCancel");
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    default:
      AddButton(box, QMessageBox::Ok, "LabOk");
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
      break;
  }
  box.exec();
  // Closing the box without a button (Escape, the window's close) counts as
  // its escape button: No, Cancel or OK.
  QAbstractButton* clicked = box.clickedButton();
  if (clicked == nullptr) clicked = box.escapeButton();
  if (clicked == nullptr) return kIdOk;
  return AnswerOf(clicked, box);
}
