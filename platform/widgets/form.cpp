#include "platform/widgets/form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMargins>
#include <QShowEvent>
#include <QWindow>

#include "platform/widgets/application.h"

TForm::TForm(TApplication* owner) : QWidget(nullptr), owner_(owner) {}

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
