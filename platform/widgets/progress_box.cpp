#include "platform/widgets/progress_box.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/widgets/keep_unminimised.h"
#include "platform/widgets/own_title_bar.h"

namespace cipherdesk::widgets {
namespace {

// Room for a path of some length; a longer one is cut in its middle, where
// the folders are, so that the file's own name stays readable.
constexpr int kFileLineWidth = 420;

}  // namespace

ProgressBox::ProgressBox(QWidget* window, const QString& action, const QString& fileName)
    : QDialog(window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      bar_(new QProgressBar(this)) {
  setObjectName(QStringLiteral("progressBox"));
  setWindowTitle(action);
  setWindowModality(Qt::ApplicationModal);

  auto* actionLabel = new QLabel(action, this);
  actionLabel->setObjectName(QStringLiteral("progressAction"));
  auto* fileLabel = new QLabel(this);
  fileLabel->setObjectName(QStringLiteral("progressFile"));
  fileLabel->setTextFormat(Qt::PlainText);
  fileLabel->setText(fileLabel->fontMetrics().elidedText(fileName, Qt::ElideMiddle, kFileLineWidth));
  fileLabel->setToolTip(fileName);
  fileLabel->setMinimumWidth(kFileLineWidth);
  // The whole name, not the shortened one shown.
  fileLabel->setAccessibleName(fileName);
  fileLabel->setAccessibleDescription(QString::fromUtf8("處理中的檔案"));

  bar_->setObjectName(QStringLiteral("progressBar"));
  // A screen reader reads the bar's value itself, as a share of its range.
  bar_->setAccessibleName(QString::fromUtf8("進度"));
  bar_->setAccessibleDescription(QString::fromUtf8("已處理的部分，以千分之幾計"));
  bar_->setRange(0, kSteps);
  bar_->setValue(0);

  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  cancel->setObjectName(QStringLiteral("progressCancel"));
  cancel->setAccessibleDescription(QString::fromUtf8("停止這項工作，目的檔保持原樣"));
  cancel->setAutoDefault(true);
  cancel->setDefault(true);
  connect(cancel, &QPushButton::clicked, this, [this] { cancelAsked_ = true; });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(actionLabel);
  layout->addWidget(fileLabel);
  layout->addWidget(bar_);
  layout->addLayout(buttons);
  if (BoxesDrawOwnTitle()) layout->addItem(AddOwnTitleBar(*this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  KeepUnminimised(*this);
}

void ProgressBox::ShowPosition(std::int64_t position, std::int64_t size) {
  const std::int64_t step = size > 0 ? position * kSteps / size : kSteps;
  bar_->setValue(static_cast<int>(std::clamp<std::int64_t>(step, 0, kSteps)));
}

void ProgressBox::reject() { cancelAsked_ = true; }

}  // namespace cipherdesk::widgets
