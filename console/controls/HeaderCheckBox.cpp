#include "console/controls/HeaderCheckBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>

namespace {

constexpr int kBoxMargin = 4;  // left of the box and between box and caption

}  // namespace

HeaderCheckBox::HeaderCheckBox(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
}

void HeaderCheckBox::SetState(int state) {
  if (state != kTicked && state != kPartlyTicked) state = kUnticked;
  if (state == state_) return;
  state_ = state;
  viewport()->update(CheckBoxRect());
}

void HeaderCheckBox::SetCheckEnabled(bool enabled) {
  if (enabled == checkEnabled_) return;
  checkEnabled_ = enabled;
  viewport()->update(CheckBoxRect());
}

int HeaderCheckBox::BoxSpace() const {
  return kBoxMargin + style()->pixelMetric(QStyle::PM_IndicatorWidth) +
         kBoxMargin;
}

QRect HeaderCheckBox::CheckBoxRectIn(const QRect& sectionRect) const {
  const int width = style()->pixelMetric(QStyle::PM_IndicatorWidth);
  const int height = style()->pixelMetric(QStyle::PM_IndicatorHeight);
  return QRect(sectionRect.left() + kBoxMargin,
               sectionRect.top() + (sectionRect.height() - height) / 2, width,
               height);
}

QRect HeaderCheckBox::CheckBoxRect() const {
  if (count() == 0 || isSectionHidden(0)) return QRect();
  const QRect section(sectionViewportPosition(0), 0, sectionSize(0),
                      viewport()->height());
  return CheckBoxRectIn(section);
}

void HeaderCheckBox::paintSection(QPainter* painter, const QRect& rect,
                                  int logicalIndex) const {
  if (logicalIndex != 0) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  // As QHeaderView::paintSection prepares its option: the header's state,
  // palette and font first, then the section's own fields.
  QStyleOptionHeader header;
  initStyleOption(&header);
  initStyleOptionForIndex(&header, logicalIndex);
  header.rect = rect;
  // The section with its sort arrow, then the box, then the caption moved
  // to the right of the box.
  const QString caption = header.text;
  header.text.clear();
  // The style leaves the painter clipped to what it found before (nothing,
  // when there was no clip): keep the painter's own state around it.
  painter->save();
  style()->drawControl(QStyle::CE_Header, &header, painter, this);
  painter->restore();

  QStyleOptionButton box;
  box.initFrom(this);
  box.rect = CheckBoxRectIn(rect);
  box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
  box.state |= state_ == kTicked         ? QStyle::State_On
               : state_ == kPartlyTicked ? QStyle::State_NoChange
                                         : QStyle::State_Off;
  if (!checkEnabled_ || !isEnabled()) box.state &= ~QStyle::State_Enabled;
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);

  header.text = caption;
  header.rect = rect.adjusted(BoxSpace(), 0, 0, 0);
  style()->drawControl(QStyle::CE_HeaderLabel, &header, painter, this);
}

QSize HeaderCheckBox::sectionSizeFromContents(int logicalIndex) const {
  QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
  if (logicalIndex == 0) {
    size.rwidth() += BoxSpace();
    size.setHeight(std::max(
        size.height(), style()->pixelMetric(QStyle::PM_IndicatorHeight) + 4));
  }
  return size;
}

void HeaderCheckBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton &&
      CheckBoxRect().contains(event->position().toPoint())) {
    pressedOnBox_ = true;
    event->accept();
    return;
  }
  QHeaderView::mousePressEvent(event);
}

void HeaderCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  if (pressedOnBox_ && event->button() == Qt::LeftButton) {
    pressedOnBox_ = false;
    event->accept();
    if (checkEnabled_ && isEnabled() &&
        CheckBoxRect().contains(event->position().toPoint())) {
      emit Lwclick();
    }
    return;
  }
  QHeaderView::mouseReleaseEvent(event);
}

void HeaderCheckBox::mouseDoubleClickEvent(QMouseEvent* event) {
  // A quick second click on the box is a second click, not a double click
  // on the column.
  if (event->button() == Qt::LeftButton &&
      CheckBoxRect().contains(event->position().toPoint())) {
    mousePressEvent(event);
    return;
  }
  QHeaderView::mouseDoubleClickEvent(event);
}
