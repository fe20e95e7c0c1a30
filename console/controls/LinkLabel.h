// A text label that acts as a link: a hand cursor, a click callback and a
// look of its own while the pointer is over it.
#ifndef UNDELEX_CONSOLE_CONTROLS_LINKLABEL_H_
#define UNDELEX_CONSOLE_CONTROLS_LINKLABEL_H_

#include <QColor>
#include <QLabel>
#include <functional>

class LinkLabel : public QLabel {
 public:
  // `underlined` is the look away from the pointer; under the pointer the
  // text is always underlined and takes `hoverColour` when that is valid.
  LinkLabel(const QString& text, QWidget* parent, const QColor& colour,
            bool underlined, const QColor& hoverColour = QColor());

  void SetOnClick(std::function<void()> onClick);
  void SetColour(const QColor& colour);
  bool IsHovered() const { return hovered_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void ApplyLook();

  QColor colour_;
  QColor hoverColour_;
  bool underlined_;
  bool hovered_ = false;
  bool pressed_ = false;
  std::function<void()> onClick_;
};

#endif  // UNDELEX_CONSOLE_CONTROLS_LINKLABEL_H_
