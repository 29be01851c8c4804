#pragma once
// The message box: shows one message (a code page 950 byte string) and returns
// once the user has closed it. The window, the command line and the tests each
// supply their own.

#include "platform/toolkit/byte_string.h"

class MessageBox {
 public:
  virtual ~MessageBox() = default;
  virtual void Show(const ByteString& message) = 0;
};
