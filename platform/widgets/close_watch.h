#pragma once
// Hears a request to close a window while a box of ours keeps it modal-
// blocked. Qt drops a window manager's close request for a blocked window
// before any event reaches it; while `box` is the modal box on top, such a
// request is turned into a close of `window` (which the window handles as
// usual), and `onClose` runs first whenever `window` is closed.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <functional>

class QWidget;

namespace cipherdesk::widgets {

class CloseWatch final : public QObject, public QAbstractNativeEventFilter {
 public:
  CloseWatch(QWidget* window, QWidget* box, std::function<void()> onClose);
  ~CloseWatch() override;
  CloseWatch(const CloseWatch&) = delete;
  CloseWatch& operator=(const CloseWatch&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QWidget* window_;
  QWidget* box_;
  std::function<void()> onClose_;
  // The X atoms of the close request; 0 where the display is not X11.
  std::uint32_t protocolsAtom_ = 0;
  std::uint32_t deleteWindowAtom_ = 0;
};

}  // namespace cipherdesk::widgets
