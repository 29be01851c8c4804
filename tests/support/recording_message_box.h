#pragma once
// A message box for tests: records every message instead of showing it, both
// as the code page 950 bytes it was given and as UTF-8 for readable asserts.

#include <string>
#include <vector>

#include "platform/toolkit/message_box.h"
#include "platform/kernel/codepage950.h"

namespace cipherdesk::testing {

class RecordingMessageBox final : public MessageBox {
 public:
  void Show(const ByteString& message) override {
    raw.push_back(message);
    messages.push_back(cp950::ToUtf8(message));
  }

  std::vector<ByteString> raw;
  std::vector<std::string> messages;
};

}  // namespace cipherdesk::testing
