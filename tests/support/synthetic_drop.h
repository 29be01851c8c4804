#pragma once
// A drag from another program, as Qt hands it to the window under the
// pointer: it enters, moves and is dropped at one point of a widget. The
// widget that gets it is the innermost one there that takes drops (a push
// button takes none, so its window gets it; a text box takes it on its
// viewport), as Qt chooses it. Afterwards the events the drop queued are
// run, so that whatever the drop started has finished.

#include <QApplication>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace cipherdesk::testing {

// What a file manager offers for `paths` (UTF-8 file names).
[[nodiscard]] inline std::unique_ptr<QMimeData> FileDrag(const std::vector<std::string>& paths) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  for (const std::string& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  data->setUrls(urls);
  return data;
}

[[nodiscard]] inline std::unique_ptr<QMimeData> TextDrag(const std::string& text) {
  auto data = std::make_unique<QMimeData>();
  data->setText(QString::fromStdString(text));
  return data;
}

// The widget that a drag at `point` of `widget`'s window reaches.
[[nodiscard]] inline QWidget* DropTargetAt(QWidget* widget, QPoint point) {
  QWidget* window = widget->window();
  QWidget* target = window->childAt(point);
  if (target == nullptr) target = window;
  while (!target->acceptDrops() && !target->isWindow()) target = target->parentWidget();
  return target;
}

struct DropAnswer {
  bool entered = false;  // the drag was let in
  bool dropped = false;  // the drop was taken
  Qt::DropAction action = Qt::IgnoreAction;
};

// Drags `data` onto the middle of `widget`, offering `offered`, with
// `modifiers` held (Shift asks for a move).
inline DropAnswer DropOnto(QWidget* widget, const QMimeData& data,
                           Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPoint inWindow = widget->mapTo(widget->window(), widget->rect().center());
  QWidget* target = DropTargetAt(widget, inWindow);
  const QPoint at = target->mapFrom(widget->window(), inWindow);
  DropAnswer answer;
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, modifiers);
  QApplication::sendEvent(target, &enter);
  answer.entered = enter.isAccepted();
  if (answer.entered) {
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
    answer.dropped = drop.isAccepted();
    answer.action = drop.dropAction();
  }
  QApplication::processEvents();
  return answer;
}

}  // namespace cipherdesk::testing
