#pragma once
// The passphrase of a key container's backup, from where the user chose.

#include <optional>

#include "cli/support/catalog.h"
#include "cli/support/password_source.h"
#include "cli/support/secret.h"
#include "cli/support/terminal.h"

namespace cipherdesk::cli {

// The passphrase from where the user chose, asked twice on the terminal
// (with `prompt`) when `confirm`; nothing after saying why. An empty one is
// refused.
[[nodiscard]] std::optional<Secret> ReadPassphrase(const SecretSource& choice, Terminal& terminal, bool confirm,
                                                   CatalogId prompt = CatalogId::kPassphrasePrompt);

}  // namespace cipherdesk::cli
