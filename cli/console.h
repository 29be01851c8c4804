#pragma once
// Everything the command line says goes through here, so it keeps one rule:
// the procedures' own messages are printed as they stand (each ends in a line
// feed); errors, raised or our own, are one line "cipherdesk-cli: TEXT".
// All of it goes to standard error as UTF-8; standard output carries only the
// text commands' results.

#include <string_view>

#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/message_box.h"

namespace cipherdesk::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The message box of the command line: prints each message on standard error.
class ConsoleMessageBox final : public MessageBox {
 public:
  void Show(const ByteString& message) override;
};

// An error raised by the toolkit, its message in code page 950.
void PrintRaisedError(const ByteString& message);

// An error of the command line's own, already UTF-8.
void PrintError(std::string_view utf8);

}  // namespace cipherdesk::cli
