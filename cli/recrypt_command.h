#pragma once
// `cipherdesk-cli recrypt FILE...`: moves data onto the user's own key. Each
// file is decrypted with whatever opens it (a decrypt-only key, or the
// password given, with --compat where the platform wrote it), encrypted
// again under the container's own exchange pair and our keystream, and the
// new file is decrypted and compared before it takes the old one's place
// atomically. A file that fails is left as it was, and the run goes on.

#include <string>
#include <vector>

#include "cli/commands.h"

namespace cipherdesk::cli {

// 0 when every file was recrypted or needed nothing, 1 if any failed.
[[nodiscard]] int RunRecrypt(const std::vector<std::string>& files, const CommandOptions& options);

}  // namespace cipherdesk::cli
