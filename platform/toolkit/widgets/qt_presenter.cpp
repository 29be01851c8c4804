#include "platform/toolkit/widgets/qt_presenter.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>

#include "platform/toolkit/widgets/override_cursor.h"

namespace cipherdesk::widgets {
namespace {

// The box settles its size only as it is shown, so it centres itself then.
class CentredMessageBox final : public QMessageBox {
 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
};

// The message box and the error display differ in their icon only.
void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
  CentredMessageBox box;
  box.setIcon(icon);
  box.setWindowTitle(caption);
  // Plain text: a "<" in a message is a character, not markup. The label
  // keeps line feeds, expands tabs and wraps at word boundaries; Qt limits
  // its width to half the screen's.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.setWindowModality(Qt::ApplicationModal);
  // A box that fits its text cannot be resized.
  box.setWindowFlags((box.windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowMaximizeButtonHint);
  const OverrideCursor arrow(Qt::ArrowCursor);
  box.exec();
}

}  // namespace

void QtPresenter::ShowMessage(const QString& caption, const QString& text) {
  ShowBox(QMessageBox::NoIcon, caption, text);
}

void QtPresenter::ShowError(const QString& caption, const QString& text) {
  ShowBox(QMessageBox::Critical, caption, text);
}

std::optional<QString> QtPresenter::PickFileToOpen(const QString& initialPath) {
  // Every setting the default: no title of its own, every file listed, one
  // file, and a typed name is taken whether or not such a file exists
  // (AnyFile would otherwise read "Save").
  QFileDialog dialog;
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setLabelText(QFileDialog::Accept, QFileDialog::tr("&Open"));
  dialog.setWindowModality(Qt::ApplicationModal);
  if (!initialPath.isEmpty()) dialog.selectFile(initialPath);
  const OverrideCursor arrow(Qt::ArrowCursor);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList picked = dialog.selectedFiles();
  if (picked.isEmpty()) return std::nullopt;
  return picked.front();
}

}  // namespace cipherdesk::widgets
