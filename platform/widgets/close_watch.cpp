#include "platform/widgets/close_watch.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace cipherdesk::widgets {
namespace {

[[nodiscard]] std::uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return 0;
  const std::uint32_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

CloseWatch::CloseWatch(QWidget* window, QWidget* box, std::function<void()> onClose)
    : window_(window), box_(box), onClose_(std::move(onClose)) {
  window_->installEventFilter(this);
  if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
    if (xcb_connection_t* connection = x11->connection()) {
      protocolsAtom_ = InternAtom(connection, "WM_PROTOCOLS");
      deleteWindowAtom_ = InternAtom(connection, "WM_DELETE_WINDOW");
      if (protocolsAtom_ != 0 && deleteWindowAtom_ != 0) QCoreApplication::instance()->installNativeEventFilter(this);
    }
  }
}

CloseWatch::~CloseWatch() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
  window_->removeEventFilter(this);
}

bool CloseWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && onClose_) onClose_();
  return false;
}

bool CloseWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
  if (eventType != "xcb_generic_event_t" || message == nullptr) return false;
  const auto* generic = static_cast<const xcb_generic_event_t*>(message);
  if ((generic->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
  const auto* request = static_cast<const xcb_client_message_event_t*>(message);
  if (request->type != protocolsAtom_ || request->data.data32[0] != deleteWindowAtom_) return false;
  if (request->window != static_cast<xcb_window_t>(window_->winId())) return false;
  // Under a message box of a procedure the window stays as deaf as ever;
  // only our own box gives way.
  if (QApplication::activeModalWidget() != box_) return false;
  QPointer<QWidget> window(window_);
  QMetaObject::invokeMethod(
      window_,
      [window] {
        if (window) window->close();
      },
      Qt::QueuedConnection);
  return true;
}

}  // namespace cipherdesk::widgets
