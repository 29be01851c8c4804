#include "platform/widgets/form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMargins>
#include <QShowEvent>
#include <QWindow>

#include "platform/widgets/application.h"

namespace {

// A form is a top-level window: a screen reader announces it as one (a
// frame), not as the plain container Qt takes a bare widget for.
QAccessibleInterface* FormAccessible(const QString& /*className*/, QObject* object) {
  if (auto* form = dynamic_cast<TForm*>(object)) return new QAccessibleWidget(form, QAccessible::Window);
  return nullptr;
}

}  // namespace

TForm::TForm(TApplication* owner) : QWidget(nullptr), owner_(owner) {
  [[maybe_unused]] static const bool installed = [] {
    QAccessible::installFactory(FormAccessible);
    return true;
  }();
}

TForm::~TForm() = default;

void TForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && owner_ != nullptr && owner_->MainForm() == this) QCoreApplication::quit();
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  for (QWidget* control : tabOrder_) {
    if (control->isEnabled() && control->isVisible() && control->focusPolicy() & Qt::TabFocus) {
      control->setFocus(Qt::TabFocusReason);
      break;
    }
  }
}

bool TForm::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (!frameFitted_ && (event->type() == QEvent::Show || event->type() == QEvent::Move)) FitOuterFrame();
  return handled;
}

void TForm::FitOuterFrame() {
  if (!outerSize_.isValid() || windowHandle() == nullptr) return;
  const QMargins frame = windowHandle()->frameMargins();
  // Without a window manager there is no frame to take off (yet).
  if (frame.isNull()) return;
  frameFitted_ = true;
  resize(outerSize_.width() - frame.left() - frame.right(), outerSize_.height() - frame.top() - frame.bottom());
}
