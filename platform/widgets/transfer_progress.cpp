#include "platform/widgets/transfer_progress.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include "platform/toolkit/errors.h"
#include "platform/widgets/close_watch.h"
#include "platform/widgets/progress_box.h"
#include "platform/widgets/qt_text.h"

namespace cipherdesk::widgets {
namespace {

[[nodiscard]] QString ActionText(TransferKind kind) {
  return kind == TransferKind::kEncrypting ? QString::fromUtf8("檔案加密中…") : QString::fromUtf8("檔案解密中…");
}

}  // namespace

TransferProgress::TransferProgress(QWidget* window, TransferKind kind) : window_(window), kind_(kind) {}

TransferProgress::~TransferProgress() = default;

void TransferProgress::SourceOpened(const ByteString& path, std::int64_t size) {
  if (box_ != nullptr) return;
  path_ = path;
  size_ = size;
}

void TransferProgress::BytesRead(std::int64_t position) {
  if (box_ == nullptr) {
    if (size_ >= kShownFrom) ShowBox(position);
    return;
  }
  if (std::chrono::steady_clock::now() - lastPump_ < kPumpInterval) return;
  Pump(position);
}

void TransferProgress::ShowBox(std::int64_t position) {
  box_ = std::make_unique<ProgressBox>(window_, ActionText(kind_), ToQString(path_));
  // Without a window (files opened from the desktop) only the box's own
  // Cancel and close button ask the work to stop.
  if (window_ != nullptr) {
    closeWatch_ = std::make_unique<CloseWatch>(window_, box_.get(), [this] { closeAsked_ = true; });
  }
  // The arrow, over the box's Cancel as over a message box's OK, with the
  // sign that work goes on.
  cursor_.emplace(Qt::BusyCursor);
  box_->show();
  Pump(position);
}

void TransferProgress::Pump(std::int64_t position) {
  box_->ShowPosition(position, size_);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  lastPump_ = std::chrono::steady_clock::now();
  if (box_->CancelAsked() || closeAsked_) throw EAbort("Operation aborted");
}

}  // namespace cipherdesk::widgets
