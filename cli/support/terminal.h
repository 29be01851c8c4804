#pragma once
// The user's terminal, for the questions the command line asks (passwords,
// passphrases). Behind one small interface so that commands can be tested
// with a scripted terminal; the real one is the process's controlling
// terminal, /dev/tty, whatever standard input and output are.

#include <optional>
#include <string>
#include <string_view>

#include "cli/support/secret.h"

namespace cipherdesk::cli {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Shows `prompt` and reads one line with echo off. Nullopt, with `error`
  // saying why (UTF-8, one line, in the run's language, naming the secret by
  // its `kind`), when there is no terminal or it cannot be read.
  [[nodiscard]] virtual std::optional<Secret> AskSecret(std::string_view prompt, SecretKind kind,
                                                        std::string& error) = 0;
};

// The controlling terminal.
[[nodiscard]] Terminal& ControllingTerminal();

}  // namespace cipherdesk::cli
