#pragma once
// The lines that show a key pair, or a decrypt-only key, in columns.

#include <string>
#include <vector>

#include "platform/keys/key_backup.h"

namespace cipherdesk::cli {

// "signature" and "exchange" in one column, as in `exchange   RSA 3072  SHA256:...`.
[[nodiscard]] std::string PairLine(const cryptoapi::PairFacts& pair);
// A decrypt-only key in the same columns: `imported   RSA 512  SHA256:...  decrypt only`.
[[nodiscard]] std::string DecryptOnlyLine(const cryptoapi::KeyFacts& key);
// Each pair's and decrypt-only key's line on standard error, indented under
// a message.
void PrintPairs(const std::vector<cryptoapi::PairFacts>& pairs,
                const std::vector<cryptoapi::KeyFacts>& decryptOnly = {});

}  // namespace cipherdesk::cli
