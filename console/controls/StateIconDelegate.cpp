/*
 * Paints items whose data holds a state-icon number: first the row background, then the tick
 * picture in a 16-pixel square at the cell's left, then the normal item drawing shifted right past
 * it. sizeHint widens such items by the same amount. StateIconRect computes the square for both
 * painting and the lists' hit tests, so the two always agree.
 */
#include "console/controls/StateIconDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "console/skin/Pictures.h"

namespace {

constexpr int kStateIconSize = 16;
constexpr int kStateIconMargin = 2;
// Room the state icon takes before the item's picture.
constexpr int kStateIconSpace = kStateIconMargin + kStateIconSize + 2;

int StateIconOfIndex(const QModelIndex& index) {
  const QVariant state = index.data(kStateIconRole);
  return state.isValid() ? state.toInt() : 0;
}

}  // namespace

QRect StateIconRect(const QRect& itemRect) {
  // The square is centred vertically: a 22-pixel cell at top 100 puts the icon at 100 + (22 - 16)
  // / 2 = 103.
  return QRect(itemRect.left() + kStateIconMargin,
               itemRect.top() + (itemRect.height() - kStateIconSize) / 2,
               kStateIconSize, kStateIconSize);
}

StateIconDelegate::StateIconDelegate(QObject* parent)
    : QStyledItemDelegate(parent) {}

void StateIconDelegate::paint(QPainter* painter,
                              const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const int state = StateIconOfIndex(index);
  if (state == 0) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The row's background (and selection) spans the state icon too.
  QStyleOptionViewItem background = option;
  initStyleOption(&background, index);
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter,
                       widget);
  // Without the resource, only the picture is skipped; the text is still shifted right.
  if (FrmResource() != nullptr) {
    FrmResource()->StateIcon(state).paint(painter, StateIconRect(option.rect));
  }
  QStyleOptionViewItem rest = option;
  // The default paint draws inside the narrower rectangle, so its picture and text start past the
  // icon.
  rest.rect.setLeft(option.rect.left() + kStateIconSpace);
  QStyledItemDelegate::paint(painter, rest, index);
}

QSize StateIconDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (StateIconOfIndex(index) != 0) {
    size.rwidth() += kStateIconSpace;
    // Rows with an icon are at least 18 pixels high, which keeps one pixel above and below the
    // icon.
    size.setHeight(std::max(size.height(), kStateIconSize + 2));
  }
  return size;
}
