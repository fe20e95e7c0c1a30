// The tip dialog about items that cannot be ticked, with its "Do not show
// this message in future" switch kept in user.dat.
#ifndef UNDELEX_CONSOLE_UNITEXPLAIN_H_
#define UNDELEX_CONSOLE_UNITEXPLAIN_H_

#include <QColor>
#include <QDialog>

class QCheckBox;
class QPushButton;

class TfrmExplain : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmExplain(QWidget* parent = nullptr);

  void ChangeSkin(int skinCode, const QColor& windowColour);

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  void paintEvent(QPaintEvent* event) override;  // FormPaint
  void mousePressEvent(QMouseEvent* event) override;  // dragging

 private:
  void XCheckBox1Click();

  QCheckBox* XCheckBox1_;
  QPushButton* Button1_;   // OK
  QPushButton* btnClose_;
};

#endif  // UNDELEX_CONSOLE_UNITEXPLAIN_H_
