#pragma once
// Where a command's password comes from: the terminal (-p), a file, or the
// first line of standard input; or none (the key-header form). The key
// commands take their passphrase from a source of the same kind.

#include <optional>
#include <string>

#include "cli/support/secret.h"
#include "cli/support/terminal.h"

namespace cipherdesk::cli {

// Where a secret comes from, the password of the password mode or the
// passphrase of a key backup: the terminal, a file's first line, or
// standard input's first line. A passphrase is asked on the terminal when
// neither of the others is given.
struct SecretSource {
  bool ask = false;  // -p: on the terminal
  std::optional<std::string> file;
  bool fromStdin = false;

  [[nodiscard]] bool Given() const { return ask || file || fromStdin; }
};

struct LoadedPassword {
  int status = 0;                // the exit status when the password cannot be had
  std::optional<Secret> secret;  // nullopt without a password
};

// Reads the chosen password, asking twice on `terminal` when `confirm` (for
// encryption). Says what went wrong: passwords that differ give status 1,
// no terminal to ask on and an empty password status 2. `stdinOffered`:
// the command takes --password-stdin, so the advice may name it.
[[nodiscard]] LoadedPassword LoadPassword(const SecretSource& choice, bool confirm, Terminal& terminal,
                                          bool stdinOffered = true);

}  // namespace cipherdesk::cli
