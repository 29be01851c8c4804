#pragma once
// One application-wide cursor for as long as this object lives: the busy
// cursor while a click handler works, the normal arrow while a modal box
// waits for the user on top of it. Nested overrides stack, so a box opened by
// a busy handler shows the arrow and the busy cursor comes back after it.

#include <QApplication>
#include <QCursor>

namespace cipherdesk::widgets {

class OverrideCursor {
 public:
  explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(QCursor(shape)); }
  ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
  OverrideCursor(const OverrideCursor&) = delete;
  OverrideCursor& operator=(const OverrideCursor&) = delete;
};

}  // namespace cipherdesk::widgets
