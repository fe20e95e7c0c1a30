// The filter dialog (TfrmFindfile), caption "Filter": a file-type group or
// name masks typed by the user, and "Do not display files of 0 byte in
// size". OK hands both to the engine's filter and asks for the search list
// to be filled; Cancel and Close change nothing. Each showing reads the
// settings back from the engine.
#ifndef UNDELEX_CONSOLE_DIALOGS_FILTERDIALOG_H_
#define UNDELEX_CONSOLE_DIALOGS_FILTERDIALOG_H_

#include <QString>

#include "console/controls/BandedDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The masks of the twelve file-type groups, in the combo box's order.
inline constexpr int kTypeGroupCount = 12;
// The combo box entry that stands for masks typed by the user.
inline constexpr int kCustomEntry = kTypeGroupCount;

// The mask text of group `group` (0..11): "*.jpg|*.jpeg|*.bmp|*.gif|*.png".
QString TypeGroupMasks(int group);
// The group whose mask text equals `maskText` when both are trimmed and
// compared without regard to case; kCustomEntry when none does.
int TypeGroupOfMasks(const QString& maskText);
// The masks stored in the engine, each trimmed, joined by "|" in their
// order; empty when none are stored.
QString EngineMaskText();

// Object names (a language file's [frmFindfile] section uses them):
// lblCaption (the title in the frame band), btnClose, Image2, Label2,
// LwVclComboBox1, Label3, EditFilter, CheckBoxZero, Button1 (OK), Button2
// (Cancel); the key "Caption" is the window's own title.
class TfrmFindfile : public BandedDialog {
  Q_OBJECT
 public:
  explicit TfrmFindfile(QWidget* parent = nullptr);  // FormCreate

 signals:
  // OK handed the new settings to the engine: the search list is to be
  // filled now, before the dialog closes.
  void searchListWanted();

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  // The light inner frame.
  void PaintInside(QPainter& painter, int skinState) override;

 private:
  void FillTypeCombo();
  void LwVclComboBox1Change();
  void Button1Click();
  void SetchildPos();

  QLabel* Image2_;
  QLabel* Label2_;
  QComboBox* LwVclComboBox1_;
  QLabel* Label3_;
  QLineEdit* EditFilter_;
  QCheckBox* CheckBoxZero_;
  QPushButton* Button1_;  // OK
  QPushButton* Button2_;  // Cancel
};

#endif  // UNDELEX_CONSOLE_DIALOGS_FILTERDIALOG_H_
