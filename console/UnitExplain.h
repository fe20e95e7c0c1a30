// The tip dialog about items that cannot be ticked, with its "Do not show
// this message in future" switch kept in user.dat.
#ifndef UNDELEX_CONSOLE_UNITEXPLAIN_H_
#define UNDELEX_CONSOLE_UNITEXPLAIN_H_

#include <QColor>
#include <QDialog>
#include <QPoint>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

// Object names (a language file's [frmExplain] section uses them):
// lblCaption (the title in the frame band), btnClose, Panel1 (the inner
// panel), Label1 ("Tip:"), Image1 (the state icon), Label2 (the tip),
// XCheckBox1, Button1 (OK); the key "Caption" is the window's own title.
class TfrmExplain : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmExplain(QWidget* parent = nullptr);

  void ChangeSkin(int skinCode, const QColor& windowColour);

 protected:
  void showEvent(QShowEvent* event) override;      // FormShow
  void paintEvent(QPaintEvent* event) override;    // FormPaint
  void resizeEvent(QResizeEvent* event) override;  // FormResize
  // Dragging by the background.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void XCheckBox1Click();
  void SetchildPos();

  QCheckBox* XCheckBox1_ = nullptr;
  QPushButton* Button1_ = nullptr;  // OK
  QPushButton* btnClose_ = nullptr;
  QLabel* lblCaption_ = nullptr;
  QWidget* Panel1_ = nullptr;
  int skinState_ = 1;
  // Where the pointer took hold of the window when the platform cannot move
  // it itself; null while no such drag runs.
  QPoint dragOffset_;
  bool dragging_ = false;
};

#endif  // UNDELEX_CONSOLE_UNITEXPLAIN_H_
