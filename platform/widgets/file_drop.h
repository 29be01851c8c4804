#pragma once
// Files dropped onto a window. Every dropped file is handed to `onFile`, one
// after the other, as if each had been picked in the file-open dialog: an
// error that ends one file's command goes to the error display and the next
// file goes on; Cancel (or closing the window) ends the whole drop. A drop
// that holds a folder, or anything that is not a local file, is refused with
// a message box before any of it runs. The drop is taken as a copy, so the
// source never deletes what it handed over.
//
// Text dragged into one of `textBoxes` stays the box's own business: it is
// inserted there as before. Only a drop that carries files is taken from
// them.
//
//   FileDrop drop(window, {memo->Editor()}, [](const ByteString& path) { ... });

#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <vector>

#include "platform/toolkit/byte_string.h"

class QAbstractScrollArea;
class QDropEvent;
class QMimeData;
class QWidget;

namespace cipherdesk::widgets {

class FileDrop final : public QObject {
 public:
  using FileHandler = std::function<void(const ByteString& path)>;

  FileDrop(QWidget* window, const std::vector<QAbstractScrollArea*>& textBoxes, FileHandler onFile);
  ~FileDrop() override;
  FileDrop(const FileDrop&) = delete;
  FileDrop& operator=(const FileDrop&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override;

  // True while a drop's files are being worked on.
  [[nodiscard]] bool Running() const { return running_; }

 private:
  // Whether a drag may come in now: not while a drop runs or a box is open.
  [[nodiscard]] bool Ready() const;
  void Take(QDropEvent& event);
  // Refuses the drop or runs its files; from the event loop, after the drop
  // event has been answered.
  void Run(const QList<QUrl>& urls);

  QWidget* window_;
  std::vector<QObject*> textBoxViewports_;
  FileHandler onFile_;
  bool running_ = false;
};

}  // namespace cipherdesk::widgets
