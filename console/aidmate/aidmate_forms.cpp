// The registered windows and the styling of the borderless ones.
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "console/aidmate/aidmate_state.h"
#include "console/skin/SkinTable.h"
#include "interfaces/aidmate.h"

namespace {

// Marks a window that has had its first styling, so that the styling at
// each resize neither recreates the native window nor undoes a skin.
constexpr char kStyledProperty[] = "aidmateStyled";

}  // namespace

void g_AidmateDLL_AddForm(const QString& name, QWidget* window) {
  if (name.isEmpty()) return;
  aidmate::State().forms.insert(name, QPointer<QWidget>(window));
}

QWidget* AidmateForm(const QString& name) {
  const auto& forms = aidmate::State().forms;
  const auto found = forms.constFind(name);
  if (found == forms.constEnd()) return nullptr;
  return found->data();
}

void g_AidmateDLL_FormStyle(QWidget* window) {
  if (window == nullptr) return;
  if (!(window->windowFlags() & Qt::FramelessWindowHint)) {
    // setWindowFlags hides a visible window; show it again as it was.
    const bool wasVisible = window->isVisible();
    // Keep the window's type: a dialog stays a dialog.
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    if (wasVisible) window->show();
  }
  if (window->property(kStyledProperty).toBool()) return;
  window->setProperty(kStyledProperty, true);
  // The design look is the Blue skin's window colour behind everything the
  // window does not paint itself; a window that chose its own palette keeps
  // it.
  window->setAutoFillBackground(true);
  if (!window->testAttribute(Qt::WA_SetPalette)) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, SkinOfState(1).window);
    window->setPalette(palette);
  }
}
