// A list header with a tri-state check box drawn in its first section, left
// of the caption: the folder list's "tick everything here" box. A click on
// the box does not count as a click on the column.
#ifndef UNDELEX_CONSOLE_CONTROLS_HEADERCHECKBOX_H_
#define UNDELEX_CONSOLE_CONTROLS_HEADERCHECKBOX_H_

#include <QHeaderView>

class HeaderCheckBox : public QHeaderView {
  Q_OBJECT
 public:
  // States of the box.
  enum : int { kTicked = 1, kPartlyTicked = 2, kUnticked = 3 };

  explicit HeaderCheckBox(QWidget* parent = nullptr);

  int State() const { return state_; }
  void SetState(int state);
  // A disabled box is drawn greyed and ignores clicks.
  bool IsCheckEnabled() const { return checkEnabled_; }
  void SetCheckEnabled(bool enabled);

  // The box, in the coordinates of the header's viewport.
  QRect CheckBoxRect() const;

 signals:
  // The box was clicked while enabled; the owner decides the new state.
  void Lwclick();

 protected:
  void paintSection(QPainter* painter, const QRect& rect,
                    int logicalIndex) const override;
  QSize sectionSizeFromContents(int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QRect CheckBoxRectIn(const QRect& sectionRect) const;
  int BoxSpace() const;

  int state_ = kUnticked;
  bool checkEnabled_ = false;
  bool pressedOnBox_ = false;
};

#endif  // UNDELEX_CONSOLE_CONTROLS_HEADERCHECKBOX_H_
