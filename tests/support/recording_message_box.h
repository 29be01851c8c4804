#pragma once
// Where the procedures speak, for tests: records every message instead of
// showing it, as its id, as the code page 950 bytes the window would show,
// and as UTF-8 for readable asserts.

#include <string>
#include <vector>

#include "crypto/procedure_messages.h"
#include "platform/kernel/codepage950.h"

namespace cipherdesk::testing {

class RecordingMessageBox final : public ProcedureMessages {
 public:
  void Show(const messages::Message& message) override {
    ids.push_back(message.id);
    raw.push_back(messages::Render(message));
    messages.push_back(cp950::ToUtf8(raw.back()));
  }

  std::vector<messages::Id> ids;
  std::vector<ByteString> raw;
  std::vector<std::string> messages;
};

}  // namespace cipherdesk::testing
