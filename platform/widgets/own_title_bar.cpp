#include "platform/widgets/own_title_bar.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace cipherdesk::widgets {
namespace {

// The outline round the box, and the line under its title row.
constexpr int kLine = 1;

// The title, left, and the close button, right; a press anywhere else on the
// row starts a move, as on a window manager's title bar.
class TitleRow final : public QWidget {
 public:
  explicit TitleRow(QWidget& box) : QWidget(&box), title_(new QLabel(box.windowTitle(), this)) {
    setObjectName(QStringLiteral("ownTitleBar"));
    title_->setObjectName(QStringLiteral("ownTitle"));
    title_->setTextFormat(Qt::PlainText);
    // The face Qt gives title bars, bold, whatever the box inherits from the
    // window it stands for.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    // Every property its own, or the face and size would come from the box.
    font.setResolveMask(QFont::AllPropertiesResolved);
    title_->setFont(font);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("ownClose"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    close->setAutoRaise(true);
    // Enter and Tab stay with the box's own buttons.
    close->setFocusPolicy(Qt::NoFocus);
    close->setAccessibleName(QString::fromUtf8("關閉"));
    close->setAccessibleDescription(QString::fromUtf8("關閉這個方塊，如同視窗框上的關閉鈕"));
    connect(close, &QToolButton::clicked, &box, &QWidget::close);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 2, 2);
    row->addWidget(title_);
    row->addStretch();
    row->addWidget(close);
  }

  void SetTitle(const QString& title) { title_->setText(title); }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QWindow* handle = window()->windowHandle();
    if (event->button() == Qt::LeftButton && handle != nullptr) handle->startSystemMove();
  }

 private:
  QLabel* title_;
};

// Owned by the box: keeps the row across its top, its title the box's, and
// draws the outline and the line under the row.
class OwnTitleBar final : public QObject {
 public:
  explicit OwnTitleBar(QWidget& box) : QObject(&box), box_(box), row_(new TitleRow(box)) {
    box.installEventFilter(this);
    KeepLayoutClear();
  }

  [[nodiscard]] QWidget& Row() const { return *row_; }
  [[nodiscard]] QSize RowSize() const { return row_->sizeHint(); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &box_) return false;
    switch (event->type()) {
      case QEvent::Show:
        // The row's size as it is shown, on its screen, before the box takes
        // its own from its layout.
        KeepLayoutClear();
        break;
      case QEvent::Resize:
        row_->setGeometry(kLine, kLine, box_.width() - 2 * kLine, RowSize().height());
        break;
      case QEvent::WindowTitleChange:
        row_->SetTitle(box_.windowTitle());
        break;
      case QEvent::Paint: {
        // Under everything the box paints itself: its children stand inside
        // the lines.
        QPainter painter(&box_);
        painter.setPen(box_.palette().color(QPalette::Mid));
        painter.drawRect(box_.rect().adjusted(0, 0, -1, -1));
        const int under = kLine + RowSize().height();
        painter.drawLine(kLine, under, box_.width() - kLine - 1, under);
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  // The box's layout keeps clear of the row and the lines.
  void KeepLayoutClear() { box_.setContentsMargins(kLine, kLine + RowSize().height() + kLine, kLine, kLine); }

  QWidget& box_;
  TitleRow* row_;
};

// An item of the box's layout as wide as the row needs, asked each time the
// layout is: the row's text is measured anew once the box is on its screen.
class RoomForRow final : public QLayoutItem {
 public:
  explicit RoomForRow(QWidget& row) : row_(&row) {}

  [[nodiscard]] QSize sizeHint() const override {
    return {row_ != nullptr ? row_->sizeHint().width() + 2 * kLine : 0, 0};
  }
  [[nodiscard]] QSize minimumSize() const override { return sizeHint(); }
  [[nodiscard]] QSize maximumSize() const override { return {QWIDGETSIZE_MAX, 0}; }
  [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
  void setGeometry(const QRect& geometry) override { geometry_ = geometry; }
  [[nodiscard]] QRect geometry() const override { return geometry_; }
  [[nodiscard]] bool isEmpty() const override { return false; }

 private:
  QPointer<QWidget> row_;
  QRect geometry_;
};

}  // namespace

bool BoxesDrawOwnTitle() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

QLayoutItem* AddOwnTitleBar(QWidget& box) {
  // The window type alone: Qt drops the frameless hint beside a title hint.
  box.setWindowFlags(box.windowType() | Qt::FramelessWindowHint);
  const auto* bar = new OwnTitleBar(box);
  return new RoomForRow(bar->Row());
}

}  // namespace cipherdesk::widgets
