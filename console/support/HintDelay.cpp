#include "console/support/HintDelay.h"

#include <QApplication>
#include <QProxyStyle>
#include <optional>

namespace {

std::optional<int>& SetDelay() {
  static std::optional<int> delay;
  return delay;
}

// The application's own style, except that it answers the hint delay set
// by SetHintDelay. Qt asks the style of the widget under the pointer, and
// every widget's style (style-sheet styles included) ends at this one.
class HintDelayStyle : public QProxyStyle {
 public:
  explicit HintDelayStyle(const QString& baseStyle) : QProxyStyle(baseStyle) {}

  int styleHint(StyleHint hint, const QStyleOption* option,
                const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay && SetDelay().has_value()) {
      return *SetDelay();
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

void InstallHintDelay() {
  if (dynamic_cast<HintDelayStyle*>(QApplication::style()) != nullptr) return;
  QApplication::setStyle(new HintDelayStyle(QApplication::style()->name()));
}

void SetHintDelay(int milliseconds) { SetDelay() = milliseconds; }

int HintDelay() {
  return QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
}
