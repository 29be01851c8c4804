#pragma once
// Where the procedures speak: each message goes out as its id and value
// (messages.h), to be rendered by whoever shows it.

#include "crypto/messages.h"
#include "platform/toolkit/message_box.h"

namespace cipherdesk {

class ProcedureMessages {
 public:
  virtual ~ProcedureMessages() = default;
  virtual void Show(const messages::Message& message) = 0;
};

// The system's own rendering: each message's exact bytes in a message box.
// The window speaks through it.
class SystemTextMessages final : public ProcedureMessages {
 public:
  explicit SystemTextMessages(MessageBox& box) : box_(box) {}
  void Show(const messages::Message& message) override { box_.Show(messages::Render(message)); }

 private:
  MessageBox& box_;
};

}  // namespace cipherdesk
