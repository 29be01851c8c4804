#pragma once
// Everything the command line says goes through here, so it keeps one rule:
// every message is one line "cipherdesk-cli: TEXT" on standard error, UTF-8,
// in the run's language (the procedures' messages too, translated from their
// ids in English). Standard output carries only the commands' results.

#include <string_view>

#include "cli/catalog.h"
#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/message_box.h"

namespace cipherdesk::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The message box of the command line: prints the procedures' messages.
class ConsoleMessageBox final : public MessageBox {
 public:
  struct Manner {
    bool quiet = false;               // nothing but failures
    bool announceCompletion = true;   // in English, the text commands end silently
  };

  ConsoleMessageBox(MessageRoles roles, Manner manner) : roles_(std::move(roles)), manner_(manner) {}
  ConsoleMessageBox() : ConsoleMessageBox(MessageRoles{}, Manner{}) {}

  void Show(const ByteString& message) override;

 private:
  MessageRoles roles_;
  Manner manner_;
};

// An error raised by the toolkit, with the system's reason when it carries
// one. Its message is code page 950, but for a stream error's path, which is
// the file system's own bytes.
void PrintRaisedError(const Exception& error);

// A message of the command line's own, already UTF-8.
void PrintError(std::string_view utf8);
void Tell(Say what, std::initializer_list<std::string_view> args = {});

}  // namespace cipherdesk::cli
