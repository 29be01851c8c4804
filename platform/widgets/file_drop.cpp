#include "platform/widgets/file_drop.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "platform/toolkit/errors.h"
#include "platform/widgets/application.h"
#include "platform/widgets/override_cursor.h"
#include "platform/widgets/presenter.h"
#include "platform/widgets/qt_text.h"

namespace cipherdesk::widgets {
namespace {

// A drag from a file manager names its files as file: URLs.
[[nodiscard]] bool CarriesFiles(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

[[nodiscard]] QString NotAFileText() { return QString::fromUtf8("拖放的內容不是檔案，只能拖放檔案。"); }

[[nodiscard]] QString FolderText(const QString& path) {
  return QString::fromUtf8("「%1」是資料夾，只能拖放檔案。").arg(path);
}

// The reason why the drop cannot run, or nothing when every item is a file.
[[nodiscard]] QString Refusal(const QList<QUrl>& urls) {
  if (urls.isEmpty()) return NotAFileText();
  for (const QUrl& url : urls) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty()) return NotAFileText();
    if (QFileInfo(path).isDir()) return FolderText(path);
  }
  return {};
}

void ShowMessage(const QString& text) {
  const ByteString title = Application != nullptr ? Application->Title() : ByteString();
  CurrentPresenter().ShowMessage(ToQString(title), text);
}

// Clears a flag on every way out.
class Lowered {
 public:
  explicit Lowered(bool& flag) : flag_(flag) {}
  ~Lowered() { flag_ = false; }
  Lowered(const Lowered&) = delete;
  Lowered& operator=(const Lowered&) = delete;

 private:
  bool& flag_;
};

}  // namespace

FileDrop::FileDrop(QWidget* window, const std::vector<QAbstractScrollArea*>& textBoxes, FileHandler onFile)
    : window_(window), onFile_(std::move(onFile)) {
  window_->setAcceptDrops(true);
  window_->installEventFilter(this);
  for (QAbstractScrollArea* box : textBoxes) {
    // A text box takes its drags on its viewport.
    box->viewport()->installEventFilter(this);
    textBoxViewports_.push_back(box->viewport());
  }
}

FileDrop::~FileDrop() = default;

bool FileDrop::Ready() const {
  return !running_ && QApplication::activeModalWidget() == nullptr && window_->isEnabled();
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto& drag = static_cast<QDropEvent&>(*event);  // the enter and move events are drop events too
  // Text for a text box is the box's own.
  if (watched != window_ && !CarriesFiles(drag.mimeData())) return false;
  // Only a copy: a move would let the source delete what it dropped.
  if (!Ready() || !(drag.possibleActions() & Qt::CopyAction)) {
    drag.ignore();
    return true;
  }
  drag.setDropAction(Qt::CopyAction);
  drag.accept();
  if (type == QEvent::Drop) Take(drag);
  return true;
}

void FileDrop::Take(QDropEvent& event) {
  const QList<QUrl> urls = event.mimeData()->hasUrls() ? event.mimeData()->urls() : QList<QUrl>();
  // The source waits for the drop's answer: the work starts once the drop
  // event is done, and no second drop comes in meanwhile.
  running_ = true;
  QTimer::singleShot(0, this, [this, urls] { Run(urls); });
}

void FileDrop::Run(const QList<QUrl>& urls) {
  const Lowered done(running_);
  if (const QString refusal = Refusal(urls); !refusal.isEmpty()) {
    ShowMessage(refusal);
    return;
  }
  std::vector<ByteString> paths;
  try {
    // Every name is checked before the first file is touched, as the dialog
    // checks its one name.
    for (const QUrl& url : urls) paths.push_back(ToByteString(url.toLocalFile(), "檔名"));
  } catch (...) {
    if (Application != nullptr) Application->HandleCurrentException();
    return;
  }
  for (const ByteString& path : paths) {
    try {
      const OverrideCursor busy(Qt::WaitCursor);
      onFile_(path);
    } catch (const EAbort&) {
      return;  // Cancel ends the drop, silently
    } catch (...) {
      if (Application != nullptr) Application->HandleCurrentException();
    }
  }
}

}  // namespace cipherdesk::widgets
