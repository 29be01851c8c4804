#pragma once
// The command line's commands. Each returns the process's exit status.

#include <string>

#include "cli/compat_option.h"
#include "cli/password_source.h"
#include "cli/terminal.h"

namespace cipherdesk::cli {

struct CommandOptions {
  PasswordChoice password;
  CompatChoice compat;
  bool force = false;  // replace an existing destination; binary plaintext to a terminal
  bool quiet = false;  // nothing on success
  Terminal* terminal = nullptr;  // where -p asks; null: the controlling terminal
  // Set by a run over many files (file_batch.h), which reads the password
  // once, applies --compat, warns and draws one progress line for all of
  // them: each file's command then does none of that itself.
  const LoadedPassword* batchPassword = nullptr;
};

[[nodiscard]] int RunInit(const CommandOptions& options);
[[nodiscard]] int RunFileEncrypt(const std::string& source, const std::string& destination,
                                 const CommandOptions& options);
[[nodiscard]] int RunFileDecrypt(const std::string& source, const std::string& destination,
                                 const CommandOptions& options);
[[nodiscard]] int RunTextEncrypt(const CommandOptions& options);
[[nodiscard]] int RunTextDecrypt(const CommandOptions& options);

}  // namespace cipherdesk::cli
