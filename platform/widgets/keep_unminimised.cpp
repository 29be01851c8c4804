#include "platform/widgets/keep_unminimised.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace cipherdesk::widgets {
namespace {

// Owned by the box it watches.
class Unminimiser final : public QObject {
 public:
  explicit Unminimiser(QWidget& box) : QObject(&box), box_(&box) { box.installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::WindowStateChange && box_->isMinimized()) {
      // Once the window manager is done minimising it.
      QPointer<QWidget> box(box_);
      QMetaObject::invokeMethod(
          this,
          [box] {
            if (box == nullptr || !box->isMinimized()) return;
            box->showNormal();
            box->raise();
            box->activateWindow();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QWidget* box_;
};

}  // namespace

void KeepUnminimised(QWidget& box) { new Unminimiser(box); }

}  // namespace cipherdesk::widgets
