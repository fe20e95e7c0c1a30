// The tip dialog about items that cannot be ticked, with its "Do not show
// this message in future" switch kept in user.dat.
#ifndef UNDELEX_CONSOLE_DIALOGS_TIPDIALOG_H_
#define UNDELEX_CONSOLE_DIALOGS_TIPDIALOG_H_

#include "console/controls/BandedDialog.h"

class QCheckBox;
class QPushButton;
class QWidget;

// Object names (a language file's [frmExplain] section uses them):
// lblCaption (the title in the frame band), btnClose, Panel1 (the inner
// panel), Label1 ("Tip:"), Image1 (the state icon), Label2 (the tip),
// XCheckBox1, Button1 (OK); the key "Caption" is the window's own title.
class TfrmExplain : public BandedDialog {
  Q_OBJECT
 public:
  explicit TfrmExplain(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow

 private:
  void XCheckBox1Click();
  void SetchildPos();

  QCheckBox* XCheckBox1_ = nullptr;
  QPushButton* Button1_ = nullptr;  // OK
  QWidget* Panel1_ = nullptr;
};

#endif  // UNDELEX_CONSOLE_DIALOGS_TIPDIALOG_H_
