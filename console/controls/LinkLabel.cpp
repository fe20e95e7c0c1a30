/*
 * Makes a label behave as a link. ApplyLook folds the hover flag and the colours into one font and
 * style sheet, and every change of state calls it. The callback runs only when a left press is
 * released inside the label.
 */
#include "console/controls/LinkLabel.h"

#include <QMouseEvent>

LinkLabel::LinkLabel(const QString& text, QWidget* parent, const QColor& colour,
                     bool underlined, const QColor& hoverColour)
    : QLabel(text, parent),
      colour_(colour),
      hoverColour_(hoverColour),
      underlined_(underlined) {
  setCursor(Qt::PointingHandCursor);
  ApplyLook();
}

void LinkLabel::SetOnClick(std::function<void()> onClick) {
  onClick_ = std::move(onClick);
}

void LinkLabel::SetColour(const QColor& colour) {
  colour_ = colour;
  ApplyLook();
}

void LinkLabel::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  ApplyLook();
  QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
  hovered_ = false;
  ApplyLook();
  QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  // The press is accepted so it does not reach the parent, and only a left press arms a click.
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Pressing, dragging out and releasing outside cancels the click, as with an ordinary button.
  const bool click = pressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  // Without a callback, the click does nothing.
  if (click && onClick_) onClick_();
}

void LinkLabel::ApplyLook() {
  QFont look = font();
  look.setUnderline(underlined_ || hovered_);
  setFont(look);
  const QColor shown =
      hovered_ && hoverColour_.isValid() ? hoverColour_ : colour_;
  // The label's own style sheet rather than its palette: the window's skin
  // style sheet puts back the palettes it found whenever it is replaced.
  setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(shown.name()));
}
