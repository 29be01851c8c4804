#pragma once
// The box that a long file procedure shows while it works: what is being
// done, on which file, how far it has come, and a Cancel button. It is
// application-modal, so the window behind it takes no input, and it stays
// open until its owner takes it down: Cancel, Esc and its close button only
// ask for the work to stop.

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace cipherdesk::widgets {

class ProgressBox final : public QDialog {
 public:
  // `action` tells what is being done ("檔案加密中…"); `window` is the window
  // it stands over.
  ProgressBox(QWidget* window, const QString& action, const QString& fileName);

  // `position` of `size` bytes done.
  void ShowPosition(std::int64_t position, std::int64_t size);

  [[nodiscard]] bool CancelAsked() const { return cancelAsked_; }

  // Esc and the close button: a request, like Cancel.
  void reject() override;

  // Its parts, by their object names: progressAction, progressFile,
  // progressBar, progressCancel.
  static constexpr int kSteps = 1000;

 private:
  QProgressBar* bar_;
  bool cancelAsked_ = false;
};

}  // namespace cipherdesk::widgets
