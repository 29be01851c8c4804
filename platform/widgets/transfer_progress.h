#pragma once
// Keeps the window alive while a file procedure works on a large file: once
// the procedure reads from a source of kShownFrom bytes or more, a modal
// progress box stands over the window, and every kPumpInterval of work the
// event loop runs once, so that the window and the box repaint and the box's
// Cancel can be heard. The box waits for that first read, not for the source
// to open: the key setup runs in between, and its boxes (the first use's
// "Create key container ...") must not stand over a box at nought. Cancel, or closing the window, ends the procedure
// with EAbort at its next read: it stops silently and releases what it holds.
//
// Everything stays on the one thread: the procedure's own loop drives the
// pumping through the file streams' transfer observer.
//
//   const TransferProgress progress(window, TransferKind::kEncrypting);
//   FileEncrypt(...);

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/transfer_observer.h"
#include "platform/widgets/override_cursor.h"

class QWidget;

namespace cipherdesk::widgets {

class CloseWatch;
class ProgressBox;

enum class TransferKind { kEncrypting, kDecrypting };

class TransferProgress final : public toolkit::TransferObserver {
 public:
  static constexpr std::int64_t kShownFrom = toolkit::kLongTransferBytes;
  static constexpr std::chrono::milliseconds kPumpInterval{40};

  // Installs itself as the thread's transfer observer while it lives.
  // `window` may be null: the box then stands on its own.
  TransferProgress(QWidget* window, TransferKind kind);
  ~TransferProgress() override;
  TransferProgress(const TransferProgress&) = delete;
  TransferProgress& operator=(const TransferProgress&) = delete;

  void SourceOpened(const ByteString& path, std::int64_t size) override;
  void BytesRead(std::int64_t position) override;

  // The box while it is shown, else null.
  [[nodiscard]] ProgressBox* Box() const { return box_.get(); }

 private:
  void ShowBox(std::int64_t position);
  void Pump(std::int64_t position);

  QWidget* window_;
  TransferKind kind_;
  ByteString path_;
  std::int64_t size_ = 0;
  std::chrono::steady_clock::time_point lastPump_{};
  bool closeAsked_ = false;
  std::unique_ptr<ProgressBox> box_;
  std::unique_ptr<CloseWatch> closeWatch_;
  std::optional<OverrideCursor> cursor_;
  // Last, so it is installed once the rest is ready and gone first.
  toolkit::ScopedTransferObserver scope_{*this};
};

}  // namespace cipherdesk::widgets
