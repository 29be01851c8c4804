#pragma once
// Push buttons.

#include "platform/toolkit/byte_string.h"
#include "platform/widgets/control.h"

class QPushButton;
class QWidget;

class TButton final : public TControl {
 public:
  TButton(ByteString name, QWidget* parent);

  [[nodiscard]] ByteString Caption() const;
  void SetCaption(const ByteString& caption);

  // Runs when the enabled button is clicked (mouse, Space, Enter while it has
  // the focus), inside the application's per-message guard.
  TNotifyEvent OnClick;

  // As if the user clicked it (tests); does nothing while disabled.
  void Click();

  [[nodiscard]] QPushButton* Button() const { return button_; }

 private:
  QPushButton* button_;
};
