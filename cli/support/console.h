#pragma once
// Everything the command line says goes through here, so it keeps one rule:
// every message is one line "cipherdesk-cli: TEXT" on standard error, UTF-8,
// in the run's language (the procedures' messages too, rendered from their
// ids). Standard output carries only the commands' results.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/support/catalog.h"
#include "crypto/procedure_messages.h"
#include "platform/toolkit/destination_check.h"

namespace cipherdesk::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The message box of the command line: prints the procedures' messages,
// each from its id in the catalog's words.
class ConsoleMessageBox final : public ProcedureMessages {
 public:
  struct Manner {
    bool quiet = false;              // nothing but failures and keys made
    bool announceCompletion = true;  // in English, the text commands end silently
    // The completion is said only by ReleaseCompletion(), once the result
    // is out: a run that fails after the procedure never claims it completed.
    bool holdCompletion = false;
    // The file command's destination: once its new file is in place, the
    // procedure's failure (only its folder's sync failed) is left to the
    // command, which warns instead.
    const toolkit::DestinationCheck* destination = nullptr;
  };

  ConsoleMessageBox(MessageRoles roles, Manner manner) : roles_(std::move(roles)), manner_(manner) {}
  // Failures still held are said as errors.
  ~ConsoleMessageBox() override;
  ConsoleMessageBox(const ConsoleMessageBox&) = delete;
  ConsoleMessageBox& operator=(const ConsoleMessageBox&) = delete;

  // A failure is held until it is known whether the run went on to succeed
  // (the key setup's failure before a procedure that completed anyway):
  // then it is said as a warning, else as an error. Whatever comes next
  // settles it: a completion as a warning, anything else as an error.
  void Show(const messages::Message& message) override;

  // Says the completion held back, if there is one.
  void ReleaseCompletion();

  // Says the failures still held, as warnings when the run `succeeded`.
  void Settle(bool succeeded);
  [[nodiscard]] bool HoldsFailure() const noexcept { return !heldFailures_.empty(); }

 private:
  MessageRoles roles_;
  Manner manner_;
  std::optional<std::string> heldCompletion_;
  std::vector<std::string> heldFailures_;
};

// The error that ended a command, as the error guard describes it: a file
// stream's failure in the catalog's words about the file of `roles` it
// concerns (with the system's reason), another toolkit error's message,
// nothing for the silent one. Call from a catch block only; it never
// throws, and when even the message cannot be made for want of memory it
// says so in a fixed line.
void PrintCurrentException(const MessageRoles* roles = nullptr) noexcept;

// A message of the command line's own, already UTF-8.
void PrintError(std::string_view utf8);
void PrintMessage(CatalogId what, std::initializer_list<std::string_view> args = {});

}  // namespace cipherdesk::cli
