#pragma once
// Everything the command line says, in English and in Traditional Chinese:
// its own messages, and the English forms of the procedures' messages, keyed
// by the procedures' message ids so that the procedures keep their one copy
// of each text. In Traditional Chinese the procedures' texts are printed
// exactly as they show them.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "cli/language.h"
#include "crypto/messages.h"
#include "platform/toolkit/byte_string.h"

namespace cipherdesk::cli {

// The command line's own messages.
enum class Say {
  kPasswordPrompt,
  kConfirmPrompt,
  kPasswordsDiffer,
  kNoTerminalForPassword,
  kEmptyPassword,
  kPasswordFormWarning,
  kDestinationExists,
  kCiphertextToTerminal,
  kBinaryToTerminal,
  kKeyHeaderWithPassword,
  kNoKeyHeaderHint,
  kInputTooLarge,
  kCannotReadInput,
  kCannotWriteOutput,
  kCannotInspectSource,
  kUnknownCommandSuggestion,
  kUnknownCommand,
  kInternalError,
  kHoldsZeroByte,
  kNotUtf8,
  kNotInCodePage,
  kTheText,
  kTheHexText,
  kStandardInput,
  kStandardOutput,
  kTheTerminal,
  kPartialOutput,
  kKeyStoreFolder,
  kStoreIsLink,
  kStoreNotYours,
  kStoreOpenToOthers,
  kKeyContainerBackup,
  kCount
};

// The text of `what`, each "{}" replaced by the next of `args`.
[[nodiscard]] std::string Text(Say what, Language language, std::initializer_list<std::string_view> args = {});

// What a procedure's message refers to: the names of its source and its
// destination as the user gave them.
struct MessageRoles {
  std::string source;
  std::string destination;
  // The two procedures share some texts ("記憶體不足！"); the running one's
  // meaning is told.
  bool decrypting = false;
};

// What a message a procedure showed tells.
enum class MessageKind {
  kFailure,     // everything not listed below, unknown texts included
  kNotice,      // the key container setup says what it creates
  kCompletion,  // "檔案加密作業完成！" and its decryption twin
};

[[nodiscard]] MessageKind KindOf(const ByteString& shown);

// The line to print for a message a procedure showed (code page 950):
// UTF-8, without the program's prefix and without the line feed.
[[nodiscard]] std::string ProcedureLine(const ByteString& shown, Language language, const MessageRoles& roles);

}  // namespace cipherdesk::cli
