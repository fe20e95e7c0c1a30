// Draws an item of the folder tree or the folder list with its state icon
// (the tick picture) left of its picture and text, the way the skinned
// lists show ticks. Items without a state icon draw as usual.
#ifndef UNDELEX_CONSOLE_CONTROLS_STATEICONDELEGATE_H_
#define UNDELEX_CONSOLE_CONTROLS_STATEICONDELEGATE_H_

#include <QRect>
#include <QStyledItemDelegate>

// Item data role holding the state icon number (1 unticked, 2 partly
// ticked, 3 ticked, 4 cannot be ticked; 0 or none: no state icon).
inline constexpr int kStateIconRole = Qt::UserRole + 1;

// Where the state icon of an item whose cell is `itemRect` lies; the
// result pages hit-test the pointer against it.
QRect StateIconRect(const QRect& itemRect);

class StateIconDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit StateIconDelegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
};

#endif  // UNDELEX_CONSOLE_CONTROLS_STATEICONDELEGATE_H_
