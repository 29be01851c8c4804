// Push buttons.

#include <QPushButton>
#include <QWidget>

#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/override_cursor.h"
#include "platform/widgets/qt_text.h"

using cipherdesk::widgets::ToByteString;
using cipherdesk::widgets::ToQString;

TButton::TButton(ByteString name, QWidget* parent)
    : TControl(std::move(name), new QPushButton(parent)), button_(static_cast<QPushButton*>(Widget())) {
  button_->setObjectName(ToQString(Name()));
  // Enter clicks the button that has the focus, as Space does. None is the
  // default button: outside a dialog no button takes an Enter that was
  // pressed elsewhere (in a text box it starts a new line).
  button_->setAutoDefault(true);
  button_->setDefault(false);
  // The button itself is the context: once it is gone, no click reaches a
  // handler of a form being torn down.
  QObject::connect(button_, &QPushButton::clicked, button_, [this] {
    const cipherdesk::widgets::OverrideCursor busy(Qt::WaitCursor);
    try {
      if (OnClick) OnClick(this);
    } catch (...) {
      if (Application != nullptr) Application->HandleCurrentException();
    }
  });
}

ByteString TButton::Caption() const { return ToByteString(button_->text(), "標題"); }

void TButton::SetCaption(const ByteString& caption) { button_->setText(ToQString(caption)); }

void TButton::Click() { button_->click(); }
