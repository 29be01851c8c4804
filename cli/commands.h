#pragma once
// The command line's commands. Each returns the process's exit status.

#include <optional>
#include <string>

#include "cli/secret.h"

namespace cipherdesk::cli {

struct PasswordChoice {
  std::optional<std::string> file;
  bool fromStdin = false;
};

[[nodiscard]] int RunInit();
[[nodiscard]] int RunFileEncrypt(const std::string& source, const std::string& destination,
                                 const PasswordChoice& password);
[[nodiscard]] int RunFileDecrypt(const std::string& source, const std::string& destination,
                                 const PasswordChoice& password);
[[nodiscard]] int RunTextEncrypt(const PasswordChoice& password);
[[nodiscard]] int RunTextDecrypt(const PasswordChoice& password);

}  // namespace cipherdesk::cli
