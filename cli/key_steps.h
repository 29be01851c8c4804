#pragma once
// Steps the three `key` commands share: the default container, the
// backup's passphrase, and the lines that show a pair.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/catalog.h"
#include "cli/commands.h"
#include "cli/secret.h"
#include "cli/terminal.h"
#include "platform/keys/key_backup.h"

namespace cipherdesk::cli {

// --passphrase-file and --passphrase-stdin.
void DeclarePassphraseOptions(OptionList& options, SecretSource& choice);

// The user's default container, or nothing after saying why.
[[nodiscard]] std::optional<cryptoapi::ContainerLocation> DefaultContainerOrSay();

// The passphrase from where the user chose, asked twice on the terminal
// (with `prompt`) when `confirm`; nothing after saying why. An empty one is
// refused.
[[nodiscard]] std::optional<Secret> ReadPassphrase(const SecretSource& choice, Terminal& terminal, bool confirm,
                                                   Say prompt = Say::kPassphrasePrompt);

// "signature" and "exchange" in one column, as in `exchange   RSA 3072  SHA256:...`.
[[nodiscard]] std::string PairLine(const cryptoapi::PairFacts& pair);
// A decrypt-only key in the same columns: `imported   RSA 512  SHA256:...  decrypt only`.
[[nodiscard]] std::string DecryptOnlyLine(const cryptoapi::KeyFacts& key);
// Each pair's and decrypt-only key's line on standard error, indented under
// a message.
void PrintPairs(const std::vector<cryptoapi::PairFacts>& pairs,
                const std::vector<cryptoapi::KeyFacts>& decryptOnly = {});

[[nodiscard]] inline std::string_view View(const Secret& secret) { return {secret.c_str(), secret.size()}; }

}  // namespace cipherdesk::cli
