#include "platform/widgets/qt_presenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayoutItem>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStringList>

#include "platform/widgets/application.h"
#include "platform/widgets/form.h"
#include "platform/widgets/keep_unminimised.h"
#include "platform/widgets/override_cursor.h"
#include "platform/widgets/own_title_bar.h"

namespace cipherdesk::widgets {
namespace {

// The window that a box stands for: the modal box on top (a progress box a
// procedure's message comes from), else the active window, else the main one.
[[nodiscard]] QWidget* Owner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return Application != nullptr ? Application->MainForm() : nullptr;
}

// Room that a title bar takes beyond its caption: the window manager's
// buttons and margins.
constexpr int kTitleBarExtra = 120;

// The box settles its size only as it is shown, so it centres itself then,
// on the screen that shows the window it belongs to.
class CentredMessageBox final : public QMessageBox {
 public:
  explicit CentredMessageBox(QWidget* owner) : QMessageBox(owner) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
};

// A row as wide as the title needs in a window manager's title bar beside its
// buttons, in the font Qt gives title bars.
[[nodiscard]] QLayoutItem* RoomInAFrame(const QString& caption) {
  const int width =
      QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(caption) + kTitleBarExtra;
  return new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

// The box sizes itself to its text and button only; `room`, a row as wide as
// the title needs, keeps the title readable whole.
void MakeRoomForTitle(QMessageBox& box, QLayoutItem* room) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) {
    delete room;
    return;
  }
  grid->addItem(room, grid->rowCount(), 0, 1, grid->columnCount());
}

// A box's kind, in the words a screen reader speaks: every box has the same
// title, so the message box and the error display would sound alike.
[[nodiscard]] QString KindName(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Critical:
      return QString::fromUtf8("錯誤");
    case QMessageBox::Question:
      return QString::fromUtf8("問題");
    default:
      return QString::fromUtf8("訊息");
  }
}

// The kind as the box's description, and as the name of its icon, which
// would otherwise be read as an image without a name.
void DescribeKind(QMessageBox& box, QMessageBox::Icon icon) {
  const QString kind = KindName(icon);
  box.setAccessibleDescription(kind);
  if (icon == QMessageBox::NoIcon) return;
  // The label that QMessageBox shows its icon in.
  if (auto* picture = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
    picture->setAccessibleName(kind);
  }
}

// What every box of ours shares: plain text, application-modal, a fixed
// border with a title and a close button, nothing to minimise or maximise (a
// minimised modal box would leave the window dead); on Wayland the title row
// is the box's own (own_title_bar.h).
void PrepareBox(QMessageBox& box, QMessageBox::Icon icon, const QString& caption, const QString& text) {
  box.setIcon(icon);
  DescribeKind(box, icon);
  box.setWindowTitle(caption);
  // Plain text: a "<" in a message is a character, not markup. The label
  // keeps line feeds, expands tabs and wraps at word boundaries; Qt limits
  // its width to half the screen's.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                     Qt::MSWindowsFixedSizeDialogHint);
  MakeRoomForTitle(box, BoxesDrawOwnTitle() ? AddOwnTitleBar(box) : RoomInAFrame(caption));
  KeepUnminimised(box);
}

// The message box and the error display differ in their icon only.
void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
  CentredMessageBox box(Owner());
  PrepareBox(box, icon, caption, text);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  // The system's own caption, whatever language Qt speaks; no picture.
  ok->setText(QStringLiteral("OK"));
  ok->setIcon(QIcon());
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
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

int QtPresenter::Ask(const QString& caption, const QString& text, const QStringList& answers, int defaultAnswer,
                     int escapeAnswer) {
  CentredMessageBox box(Owner());
  PrepareBox(box, QMessageBox::Question, caption, text);
  QList<QAbstractButton*> buttons;
  for (const QString& answer : answers) buttons.push_back(box.addButton(answer, QMessageBox::ActionRole));
  if (defaultAnswer >= 0 && defaultAnswer < buttons.size()) {
    box.setDefaultButton(static_cast<QPushButton*>(buttons[defaultAnswer]));
  }
  if (escapeAnswer >= 0 && escapeAnswer < buttons.size()) box.setEscapeButton(buttons[escapeAnswer]);
  const OverrideCursor arrow(Qt::ArrowCursor);
  box.exec();
  const auto given = buttons.indexOf(box.clickedButton());
  return given >= 0 ? static_cast<int>(given) : escapeAnswer;
}

std::optional<QString> QtPresenter::PickFileToOpen(const QString& initialPath) {
  // Every setting the default: no title of its own, every file listed, one
  // file, and a typed name is taken whether or not such a file exists
  // (AnyFile would otherwise read "Save").
  QFileDialog dialog(Owner());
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
