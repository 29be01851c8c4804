#pragma once
// Where a command's password comes from: the terminal (-p), a file, or the
// first line of standard input; or none (the key-header form).

#include <optional>
#include <string>

#include "cli/secret.h"
#include "cli/terminal.h"

namespace cipherdesk::cli {

struct PasswordChoice {
  bool ask = false;  // -p: on the terminal
  std::optional<std::string> file;
  bool fromStdin = false;

  [[nodiscard]] bool Given() const { return ask || file || fromStdin; }
};

struct LoadedPassword {
  int status = 0;  // the exit status when the password cannot be had
  std::optional<Secret> secret;  // nullopt without a password
};

// Reads the chosen password, asking twice on `terminal` when `confirm` (for
// encryption). Says what went wrong: passwords that differ give status 1,
// no terminal to ask on and an empty password status 2.
[[nodiscard]] LoadedPassword LoadPassword(const PasswordChoice& choice, bool confirm, Terminal& terminal);

}  // namespace cipherdesk::cli
