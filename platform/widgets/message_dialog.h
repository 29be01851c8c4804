#pragma once
// The message box of the window: the application title as caption, no icon,
// the text (code page 950) shown unchanged, one "OK" button; modal.

#include "platform/toolkit/message_box.h"

class MessageDialog final : public MessageBox {
 public:
  void Show(const ByteString& message) override;
};
