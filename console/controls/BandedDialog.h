// The small borderless dialogs framed by the skin's frame picture (the
// filter dialog and the tip dialog): a bold white title in the frame's top
// band, the "×" Close button at the band's right end, the frame painted in
// the current skin, the helper layer's styling again after every resize,
// and dragging by the background.
#ifndef UNDELEX_CONSOLE_CONTROLS_BANDEDDIALOG_H_
#define UNDELEX_CONSOLE_CONTROLS_BANDEDDIALOG_H_

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QString>

class QLabel;
class QPainter;
class QPushButton;
class QWidget;

// A label or a push button with `text`, named `name` for the skins and the
// language files.
QLabel* NamedLabel(const char* name, const QString& text, QWidget* parent);
QPushButton* NamedButton(const char* name, const QString& text,
                         QWidget* parent);

// Object names: lblCaption (the title in the band), btnClose (Close, which
// rejects the dialog).
class BandedDialog : public QDialog {
  Q_OBJECT
 public:
  // The frame in the skin of `skinCode`, the window and its controls in the
  // style sheet of the window's object name.
  void ChangeSkin(int skinCode, const QColor& windowColour);

 protected:
  static constexpr int kBand = 15;  // the frame's top band
  static constexpr int kEdge = 5;   // the frame's other edges

  // A modal dialog of the fixed `size`, named `objectName`, titled `title`,
  // with `bandCaption` in its band.
  BandedDialog(QWidget* parent, const QString& objectName, const QSize& size,
               const QString& title, const QString& bandCaption);

  // Paints what lies inside the frame before the frame itself is painted;
  // nothing here.
  virtual void PaintInside(QPainter& painter, int skinState);

  void paintEvent(QPaintEvent* event) override;    // FormPaint
  void resizeEvent(QResizeEvent* event) override;  // FormResize
  // Dragging by the background.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QLabel* lblCaption_;
  QPushButton* btnClose_;
  int skinState_ = 1;
  // Where the pointer took hold of the window when the platform cannot move
  // it itself; only while such a drag runs.
  QPoint dragOffset_;
  bool dragging_ = false;
};

#endif  // UNDELEX_CONSOLE_CONTROLS_BANDEDDIALOG_H_
